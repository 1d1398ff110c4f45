// Child processes of the harness: spawn, collect stdout by lines, wait, kill.
//
// Wine hands our stdout on to the helper processes it starts (explorer,
// services), so end of file on the pipe says nothing about the program we
// started: exits are told by waitpid, and the reader thread stops on request
// instead of waiting for an end of file that may never come.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/e2e/harness.h"

namespace zx::e2e {

std::unique_ptr<Child> Child::Spawn(const Options& o, std::string* error) {
  int out[2] = {-1, -1}, in[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || (o.stdin_pipe && pipe2(in, O_CLOEXEC) != 0)) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (o.stdin_pipe)
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  const std::string log = o.log.empty() ? std::string("/dev/null") : o.log.string();
  posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (o.pass_fd >= 0) posix_spawn_file_actions_adddup2(&fa, o.pass_fd, 3);
  const std::string cwd = o.cwd.string();
  if (!o.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  if (o.own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  std::vector<char*> argv, envp;
  for (const auto& a : o.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : o.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  std::unique_ptr<Child> child(new Child);
  const int rc = posix_spawnp(&child->pid_, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  if (o.stdin_pipe) close(in[0]);
  if (rc != 0) {
    close(out[0]);
    if (o.stdin_pipe) close(in[1]);
    if (error) *error = "cannot start " + o.argv[0] + ": " + std::strerror(rc);
    return nullptr;
  }
  child->stdin_fd_ = o.stdin_pipe ? in[1] : -1;
  const int fd = out[0];
  child->reader_ = std::thread([c = child.get(), fd] { c->ReadLoop(fd); });
  return child;
}

void Child::ReadLoop(int fd) {
  std::string partial;
  char buf[4096];
  while (!stop_) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    partial.append(buf, static_cast<size_t>(n));
    size_t nl;
    std::lock_guard lock(mu_);
    while ((nl = partial.find('\n')) != std::string::npos) {
      std::string line = partial.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
      times_.push_back(Clock::now());
      partial.erase(0, nl + 1);
    }
    cv_.notify_all();
  }
  close(fd);
  std::lock_guard lock(mu_);
  if (!partial.empty()) {
    lines_.push_back(partial);
    times_.push_back(Clock::now());
  }
  eof_ = true;
  cv_.notify_all();
}

Child::~Child() {
  if (Running()) Kill();
  WaitExit(5s);
  CloseStdin();
  stop_ = true;
  if (reader_.joinable()) reader_.join();
}

bool Child::Running() {
  if (reaped_ || pid_ <= 0) return false;
  int st = 0;
  const pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    reaped_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return r == 0;
}

std::optional<int> Child::WaitExit(Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!Running()) return reaped_ ? std::optional<int>(status_) : std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);  // polling an exit, bounded by the deadline
  }
}

bool Child::WriteLine(const std::string& line) {
  if (stdin_fd_ < 0) return false;
  // A child that has gone makes the write fail instead of ending the test.
  static const bool sigpipe_ignored = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  static_cast<void>(sigpipe_ignored);
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(stdin_fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Child::CloseStdin() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
}

void Child::Kill() {
  if (!Running()) return;
  // The group takes the helpers Wine forked for this process along with it.
  if (getpgid(pid_) == pid_) ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

std::vector<std::string> Child::Lines() const {
  std::lock_guard lock(mu_);
  return lines_;
}

std::optional<size_t> Child::WaitLine(const std::function<bool(const std::string&)>& match,
                                      Ms timeout, size_t from) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mu_);
  size_t i = from;
  for (;;) {
    for (; i < lines_.size(); ++i)
      if (match(lines_[i])) return i;
    if (eof_ || Clock::now() >= deadline) return std::nullopt;
    cv_.wait_until(lock, deadline);
  }
}

Clock::time_point Child::LineTime(size_t index) const {
  std::lock_guard lock(mu_);
  return index < times_.size() ? times_[index] : Clock::time_point{};
}

bool Child::WaitEof(Ms timeout) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return eof_; });
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

std::string ProbeResult::Text() const {
  std::string s = "exit " + std::to_string(status) + "\n";
  for (const auto& l : lines) s += "  " + l + "\n";
  return s;
}

}  // namespace zx::e2e
