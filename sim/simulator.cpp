// The simulator's network side: one thread polls the listening socket, the
// current connection and a wake-up pipe; every public call may come from any
// thread. The connection's file descriptor is closed only under send_mu, so a
// send from another thread never writes to a descriptor that was reused.
#include "sim/simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "link/codec.h"
#include "link/messages.h"
#include "sim/held_touch.h"
#include "sim/protocol.h"

namespace zx::sim {

namespace {

std::vector<std::uint8_t> FrameWithChecksum(const std::vector<std::uint8_t>& payload,
                                            std::uint8_t checksum) {
  std::vector<std::uint8_t> out = {link::kStartByte, link::kStartByte};
  auto put = [&out](std::uint8_t b) {
    if (b == link::kStartByte || b == link::kEscapeByte || b == link::kEndMark) {
      out.push_back(link::kEscapeByte);
    }
    out.push_back(b);
  };
  for (std::uint8_t b : payload) put(b);
  put(checksum);
  out.push_back(link::kEndMark);
  return out;
}

Event MakeEvent(Event::Kind kind) {
  Event e{};
  e.kind = kind;
  return e;
}

void DecodeWrite(Event& e) {
  std::uint8_t body[link::kRxBufSize] = {};
  link::FrameDecoder decoder(body);
  decoder.Reset();
  for (std::uint8_t b : e.bytes) {
    const auto r = decoder.Feed(b);
    if (r == link::FrameDecoder::Result::kMore) continue;
    e.checksum_ok = r == link::FrameDecoder::Result::kGood;
    if (decoder.length() > 0) e.payload.assign(body, body + decoder.length() - 1);
    e.text = "frame";
    return;
  }
  e.text = "no frame";  // a write without a complete frame in it
}

}  // namespace

std::optional<std::uint8_t> ModeCharacter(std::uint8_t request_argument) {
  static constexpr std::uint8_t kModes[] = {'C', 'b', 'c', 'd', 'e'};
  if (request_argument < 1 || request_argument > 5) return std::nullopt;
  return kModes[request_argument - 1];
}

struct Simulator::Impl {
  std::uint16_t port = 0;
  int listen_fd = -1;
  int wake[2] = {-1, -1};
  std::thread net;

  mutable std::mutex mu;  // everything below except send_mu's fd
  std::condition_variable cv;
  bool hello = false;
  bool attached = false;
  bool other = false;
  bool open = false;
  bool auto_answer = false;
  Identity identity;
  std::vector<Event> events;
  std::size_t cursor = 0;  // WaitFor looks from here on
  std::function<void(const Event&)> listener;

  std::mutex send_mu;
  int client = -1;  // written by the net thread under send_mu

  // The held touch and its repeats. touch_mu is held across a report's send,
  // so a repeat is either on the wire before a release or not sent at all.
  // Lock order: touch_mu, then send_mu.
  mutable std::mutex touch_mu;
  std::condition_variable touch_cv;
  HeldTouch touch;
  bool stopping = false;
  std::thread repeater;

  bool SendPayload(const std::vector<std::uint8_t>& payload) {
    return SendToClient(wire::Pack(wire::Type::kData, FrameWithChecksum(payload, link::Checksum(payload))));
  }

  void Repeat() {
    std::unique_lock lock(touch_mu);
    while (!stopping) {
      const auto next = touch.next();
      if (!next) {
        touch_cv.wait(lock);
        continue;
      }
      touch_cv.wait_until(lock, *next);
      // Woken early (a new touch, a release, the end) or on time: the
      // schedule says which.
      if (stopping) break;
      if (const auto report = touch.Due(HeldTouch::Clock::now())) {
        SendPayload({report->begin(), report->end()});
      }
    }
  }

  void Emit(Event e) {
    e.at = std::chrono::steady_clock::now();
    std::function<void(const Event&)> l;
    {
      std::lock_guard lock(mu);
      events.push_back(e);
      l = listener;
    }
    cv.notify_all();
    if (l) l(e);
  }

  bool SendToClient(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(send_mu);
    if (client < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // the net thread notices the broken connection
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void SendState() {
    bool a, o;
    {
      std::lock_guard lock(mu);
      a = attached;
      o = other;
    }
    SendToClient(wire::PackState(a, o));
  }

  void DropClient() {
    bool had_hello;
    {
      std::lock_guard lock(send_mu);
      if (client < 0) return;
      ::close(client);
      client = -1;
    }
    {
      std::lock_guard lock(mu);
      had_hello = hello;
      hello = false;
      open = false;
    }
    if (had_hello) Emit(MakeEvent(Event::Kind::kDisconnected));
  }

  // The adapter's answer to a request the program wrote, when auto-answer is on.
  void Answer(const Event& write) {
    if (!write.checksum_ok || write.payload.size() != 2) return;
    const std::uint8_t code = write.payload[0];
    const std::uint8_t arg = write.payload[1];
    Identity id;
    {
      std::lock_guard lock(mu);
      if (!auto_answer) return;
      if (code == CmdMode) {
        const auto mode = ModeCharacter(arg);
        if (!mode) return;
        identity.mode = *mode;
      } else if (code != CmdStatus || arg != 0x01) {
        return;
      }
      id = identity;
    }
    Event e = MakeEvent(Event::Kind::kAnswer);
    e.payload = {MsgVersion, id.major, id.minor, id.mode};
    e.text = code == CmdStatus ? "CmdStatus" : "CmdMode";
    e.bytes = FrameWithChecksum(e.payload, link::Checksum(e.payload));
    if (SendToClient(wire::Pack(wire::Type::kData, e.bytes))) Emit(std::move(e));
  }

  void Handle(const wire::Message& m) {
    Event e = MakeEvent(Event::Kind::kConfig);
    switch (m.type) {
      case wire::Type::kHello: {
        {
          std::lock_guard lock(mu);
          hello = true;
        }
        e.kind = Event::Kind::kConnected;
        break;
      }
      case wire::Type::kOpen: {
        std::lock_guard lock(mu);
        open = true;
        e.kind = Event::Kind::kOpen;
        e.text = wire::Text(m);
        break;
      }
      case wire::Type::kOpenFailed:
        e.kind = Event::Kind::kOpenFailed;
        e.text = wire::Text(m);
        break;
      case wire::Type::kConfig:
        e.text = wire::Text(m);
        break;
      case wire::Type::kWrite: {
        auto w = wire::ParseWrite(m.body);
        if (!w) return;
        e.kind = Event::Kind::kWrite;
        e.bytes = std::move(w->bytes);
        e.driver_last_rx_us = w->last_rx_us;
        e.driver_write_us = w->write_us;
        DecodeWrite(e);
        break;
      }
      case wire::Type::kClose: {
        std::lock_guard lock(mu);
        open = false;
        e.kind = Event::Kind::kClose;
        break;
      }
      default:
        return;
    }
    const bool write = e.kind == Event::Kind::kWrite;
    Emit(e);
    if (write) Answer(e);
  }

  void Accept() {
    const int fd = ::accept(listen_fd, nullptr, nullptr);
    if (fd < 0) return;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    DropClient();  // the newest double wins: an old one is a program that went away
    {
      std::lock_guard lock(send_mu);
      client = fd;
    }
    SendState();
  }

  void Run() {
    wire::Reader reader;
    for (;;) {
      int fd;
      {
        std::lock_guard lock(send_mu);
        fd = client;
      }
      pollfd p[3] = {{wake[0], POLLIN, 0}, {listen_fd, POLLIN, 0}, {fd, POLLIN, 0}};
      if (::poll(p, fd >= 0 ? 3 : 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (p[0].revents != 0) return;
      if (fd >= 0 && p[2].revents != 0) {
        std::uint8_t buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) reader.Feed(buf, static_cast<std::size_t>(n));
        while (auto m = reader.Next()) Handle(*m);
        if (n <= 0 || reader.broken()) {
          DropClient();
          reader = wire::Reader();
        }
      }
      if (p[1].revents & POLLIN) {
        Accept();
        reader = wire::Reader();
      }
    }
  }
};

Simulator::Simulator(std::uint16_t port) : impl_(new Impl) { impl_->port = port; }

Simulator::~Simulator() {
  if (impl_->repeater.joinable()) {
    {
      std::lock_guard lock(impl_->touch_mu);
      impl_->stopping = true;
    }
    impl_->touch_cv.notify_all();
    impl_->repeater.join();
  }
  if (impl_->net.joinable()) {
    const char c = 0;
    (void)!::write(impl_->wake[1], &c, 1);
    impl_->net.join();
  }
  impl_->DropClient();
  for (int fd : {impl_->listen_fd, impl_->wake[0], impl_->wake[1]}) {
    if (fd >= 0) ::close(fd);
  }
  delete impl_;
}

bool Simulator::Start(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
    impl_->listen_fd = -1;
    return false;
  };
  if (impl_->net.joinable()) return true;
  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listen_fd < 0) return fail("socket");
  const int one = 1;
  setsockopt(impl_->listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(impl_->port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from the network
  if (::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    return fail("bind 127.0.0.1");
  }
  if (::listen(impl_->listen_fd, 4) != 0) return fail("listen");
  socklen_t len = sizeof addr;
  getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  if (::pipe2(impl_->wake, O_CLOEXEC) != 0) return fail("pipe");
  impl_->net = std::thread([this] { impl_->Run(); });
  impl_->repeater = std::thread([this] { impl_->Repeat(); });
  return true;
}

std::uint16_t Simulator::port() const { return impl_->port; }

void Simulator::Attach() {
  {
    std::lock_guard lock(impl_->mu);
    impl_->attached = true;
  }
  impl_->SendState();
}

void Simulator::Detach() {
  {
    std::lock_guard lock(impl_->mu);
    impl_->attached = false;
  }
  impl_->SendState();
}

void Simulator::AttachOther(bool present) {
  {
    std::lock_guard lock(impl_->mu);
    impl_->other = present;
  }
  impl_->SendState();
}

bool Simulator::connected() const {
  std::lock_guard lock(impl_->mu);
  return impl_->hello;
}

bool Simulator::device_open() const {
  std::lock_guard lock(impl_->mu);
  return impl_->open;
}

void Simulator::SendRaw(const std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty()) impl_->SendToClient(wire::Pack(wire::Type::kData, bytes));
}

void Simulator::SendFrame(const std::vector<std::uint8_t>& payload) {
  SendRaw(FrameWithChecksum(payload, link::Checksum(payload)));
}

void Simulator::HoldTouch(std::uint8_t x, std::uint8_t y) {
  {
    std::lock_guard lock(impl_->touch_mu);
    impl_->touch.Press(x, y, HeldTouch::Clock::now());
    impl_->SendPayload({MsgTouch, x, y});
  }
  impl_->touch_cv.notify_all();
}

void Simulator::ReleaseTouch() {
  {
    std::lock_guard lock(impl_->touch_mu);
    impl_->touch.Lift();
    impl_->SendPayload({MsgTouch, 0x00, 0x00});
  }
  impl_->touch_cv.notify_all();
}

bool Simulator::touch_held() const {
  std::lock_guard lock(impl_->touch_mu);
  return impl_->touch.held();
}

void Simulator::SendBadChecksum(const std::vector<std::uint8_t>& payload) {
  SendRaw(FrameWithChecksum(payload, static_cast<std::uint8_t>(link::Checksum(payload) + 1)));
}

void Simulator::SetAutoAnswer(bool on) {
  std::lock_guard lock(impl_->mu);
  impl_->auto_answer = on;
}

bool Simulator::auto_answer() const {
  std::lock_guard lock(impl_->mu);
  return impl_->auto_answer;
}

void Simulator::SetIdentity(const Identity& identity) {
  std::lock_guard lock(impl_->mu);
  impl_->identity = identity;
}

Identity Simulator::identity() const {
  std::lock_guard lock(impl_->mu);
  return impl_->identity;
}

std::vector<Event> Simulator::Events() const {
  std::lock_guard lock(impl_->mu);
  return impl_->events;
}

void Simulator::ClearEvents() {
  std::lock_guard lock(impl_->mu);
  impl_->events.clear();
  impl_->cursor = 0;
}

std::optional<Event> Simulator::WaitFor(const std::function<bool(const Event&)>& match,
                                        std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(impl_->mu);
  std::size_t i = impl_->cursor;
  for (;;) {
    if (i < impl_->cursor || i > impl_->events.size()) i = impl_->cursor;  // cleared meanwhile
    for (; i < impl_->events.size(); ++i) {
      if (match(impl_->events[i])) {
        impl_->cursor = i + 1;
        return impl_->events[i];
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    impl_->cv.wait_until(lock, deadline);
  }
}

void Simulator::SetListener(std::function<void(const Event&)> listener) {
  std::lock_guard lock(impl_->mu);
  impl_->listener = std::move(listener);
}

}  // namespace zx::sim
