// The installer's round trip under Wine, silent as a deployment script runs
// it: the files of the release and nothing else, the Start menu shortcut, the
// "start with Windows" entry under the Run key of the install's kind (an
// earlier per-machine install's entry for the user taken away), the entry in
// the list of programs, and nothing started with the installer's rights; the
// installed program starts, shows its tray icon and names itself in its
// support log; the uninstaller ends it and takes away everything it put
// there, keeping the program's settings unless told to remove them.
//
// Wine cannot show elevation: every process there has the same full token,
// so "not elevated" is shown only as "not started by the installer". The
// finish page's start through the shell is not reached by a silent install.
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/program_test.h"

#ifndef ZX_DIST_DIR
#define ZX_DIST_DIR "dist"
#endif
#ifndef ZX_SOURCE_DIR
#define ZX_SOURCE_DIR "."
#endif

namespace zx::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kApp = "Zarvex Interface";
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zarvex Interface";
const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kSettingsKey = "Software\\Velmora\\Zarvex Adapter";

// The package's files by the list the release is made from, plus the uninstaller.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = {"uninstall.exe"};
  std::ifstream list(fs::path(ZX_SOURCE_DIR) / "packaging" / "files.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream in(line);
    std::string dest;
    if (in >> dest && dest[0] != '#') files.insert(dest);
  }
  return files;
}

std::set<std::string> FilesUnder(const fs::path& dir) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), dir).generic_string());
  return files;
}

std::string Join(const std::set<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += i + "\n";
  return out;
}

bool Contains(const fs::path& file, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return data.find(text) != std::string::npos;
}

// Waits, bounded, until `done` holds; the uninstaller goes on in a copy of
// itself after the one we started has ended.
bool Eventually(const std::function<bool()>& done, Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(200ms);
  }
  return true;
}

struct Case {
  const char* name;
  std::vector<std::string> install_args;
  bool all_users;
  std::string dir_suffix;  // how the install folder's Windows path ends
  bool purge;              // uninstall with /PURGE
  // Installed over a per-machine install of 4.02 before this one, which wrote
  // the installing user's Run entry.
  bool upgrade = false;
  // Uninstalled as the copy a standard user's uninstall starts elevated
  // (/ELEVATED): perhaps another account, so it leaves the settings and the
  // support log to the copy that started it, /PURGE or not.
  bool elevated_copy = false;
};

class InstallTest : public ProgramTest, public ::testing::WithParamInterface<Case> {
 protected:
  // The host path of a Windows path on drive C: of the session's prefix.
  fs::path Host(const std::string& windows_path) {
    std::string rest = windows_path.substr(3);  // after "C:\"
    for (char& c : rest)
      if (c == '\\') c = '/';
    return session().prefix() / "drive_c" / rest;
  }
};

TEST_P(InstallTest, SilentInstallRunAndUninstall) {
  const Case& c = GetParam();
  const fs::path setup = fs::path(ZX_DIST_DIR) / "zarvex-4.02-setup.exe";
  ASSERT_TRUE(fs::exists(setup)) << setup << " is missing (make dist builds it)";
  const std::string root = c.all_users ? "HKLM\\" : "HKCU\\";
  const std::string other_root = c.all_users ? "HKCU\\" : "HKLM\\";
  if (c.upgrade) {  // a per-machine case, which names its whole folder
    ASSERT_TRUE(session().RegSet("HKCU\\" + kRunKey, {{{"sz", kApp, "\"" + c.dir_suffix + "\\zarvex.exe\""}}}));
  }

  std::vector<std::string> args = {"/S"};
  args.insert(args.end(), c.install_args.begin(), c.install_args.end());
  const auto installed = session().RunToEnd(setup, args, 120s);
  ASSERT_EQ(installed.status, 0) << "the installer failed: " << installed.Text();

  // A silent install starts nothing, so nothing runs with its rights.
  const auto started = session().Probe({"process-stats", "zarvex.exe"});
  EXPECT_EQ(started.status, 1) << "the installer started the program: " << started.Text();

  // Listed with the programs of the user or of the machine, by its folder.
  const RegKey entry = session().RegQuery(root + kUninstallKey);
  ASSERT_TRUE(entry.exists) << "no uninstall entry under " << root;
  EXPECT_FALSE(session().RegQuery(other_root + kUninstallKey).exists)
      << "an uninstall entry for the other kind of install";
  const std::string dir = entry.values.count("InstallLocation") ? entry.values.at("InstallLocation").data : "";
  ASSERT_TRUE(dir.ends_with(c.dir_suffix)) << "installed into " << dir;
  EXPECT_EQ(entry.values.at("DisplayName").data, kApp);
  EXPECT_EQ(entry.values.at("DisplayVersion").data, "4.02");
  EXPECT_EQ(entry.values.at("UninstallString").data, "\"" + dir + "\\uninstall.exe\"");
  EXPECT_EQ(entry.values.at("QuietUninstallString").data, "\"" + dir + "\\uninstall.exe\" /S");

  // Exactly the release's files: no driver, no driver double, no test tool.
  const fs::path folder = Host(dir);
  EXPECT_EQ(Join(FilesUnder(folder)), Join(ExpectedFiles()));

  // The Start menu shortcut points at the program.
  const fs::path menus = c.all_users ? session().prefix() / "drive_c/ProgramData"
                                     : Host(dir.substr(0, dir.find("\\AppData\\") + 1)) / "AppData/Roaming";
  const fs::path shortcut = menus / "Microsoft/Windows/Start Menu/Programs" / kApp / (kApp + ".lnk");
  ASSERT_TRUE(fs::exists(shortcut)) << shortcut;
  EXPECT_TRUE(Contains(shortcut, "zarvex.exe")) << "the shortcut does not name zarvex.exe";

  // Started with Windows for whoever signs in (all users) or for the user, and
  // once only: no entry under the other root.
  const RegKey run = session().RegQuery(root + kRunKey);
  ASSERT_TRUE(run.values.count(kApp)) << "no Run entry under " << root;
  EXPECT_EQ(run.values.at(kApp).data, "\"" + dir + "\\zarvex.exe\"");
  EXPECT_FALSE(session().RegQuery(other_root + kRunKey).values.count(kApp))
      << (c.upgrade ? "the earlier install's Run entry for the user is still there: two starts at sign-in"
                    : "a Run entry under the other root");

  // The installed program runs: red, since no adapter driver is installed.
  auto program = session().Start(folder / "zarvex.exe", {});
  ASSERT_NE(program, nullptr);
  const auto icon = session().Probe({"tray-icons", "60", "red"});
  ASSERT_EQ(icon.status, 0) << "the installed program shows no tray icon: " << icon.Text();

  // The program's support log, which goes with the settings; every line names
  // the process that wrote it, the one that owns the main window.
  const auto window = session().Probe({"find-window", "TForm1", "Настройка Zarvex interface", "30"});
  ASSERT_EQ(window.status, 0) << window.Text();
  std::string pid;
  for (const auto& line : window.lines)
    if (const auto f = Fields(line); f.size() > 2 && f[0] == "window") pid = f[2];
  ASSERT_FALSE(pid.empty()) << window.Text();
  ASSERT_TRUE(session().WaitSupportLog("driver:", 20s)) << "the installed program wrote no support log";
  for (const auto& line : session().SupportLog())
    EXPECT_NE(line.find("  [" + pid + "]  "), std::string::npos) << "not the program's id " << pid << ": " << line;

  // Settings the user has made, for the uninstaller to keep or remove.
  ASSERT_TRUE(session().RegSet(kSettingsKey, {{{"sz", "MAP_Enable", "1"}}}));

  std::vector<std::string> un = {"/S"};
  if (c.purge) un.push_back("/PURGE");
  if (c.elevated_copy) un.push_back("/ELEVATED");
  const bool purged = c.purge && !c.elevated_copy;
  const auto removed = session().RunToEnd(folder / "uninstall.exe", un, 120s);
  ASSERT_EQ(removed.status, 0) << removed.Text();
  EXPECT_TRUE(program->WaitExit(60s)) << "the uninstaller left the program running";
  // uninstall.exe hands over to its copy in the temporary folder and ends.
  if (c.elevated_copy)
    EXPECT_TRUE(Eventually([&] { return session().Probe({"process-stats", "Un.exe"}).status == 1; }, 60s))
        << "the uninstaller's copy did not end";
  // The uninstaller's last steps: its files, then the shortcuts, then the
  // registry entries, the settings and the support log last.
  const bool gone = Eventually(
      [&] {
        return !fs::exists(folder) && !fs::exists(shortcut.parent_path()) &&
               !session().RegQuery(root + kUninstallKey).exists &&
               (!purged || (!session().RegQuery(kSettingsKey).exists && session().SupportLog().empty()));
      },
      60s);
  EXPECT_TRUE(gone) << "the uninstall did not finish";
  EXPECT_FALSE(fs::exists(folder)) << "left behind:\n" << Join(FilesUnder(folder));
  EXPECT_FALSE(fs::exists(shortcut.parent_path())) << "the Start menu folder is still there";
  EXPECT_FALSE(session().RegQuery(root + kUninstallKey).exists) << "still in the list of programs";
  EXPECT_FALSE(session().RegQuery(root + kRunKey).values.count(kApp)) << "still started with Windows";
  EXPECT_EQ(session().RegQuery(kSettingsKey).exists, !purged)
      << (purged ? "/PURGE kept the settings" : "the settings were removed");
  EXPECT_EQ(session().SupportLog().empty(), purged)
      << (purged ? "/PURGE kept the support log" : "the support log was removed");
}

INSTANTIATE_TEST_SUITE_P(
    Mode, InstallTest,
    ::testing::Values(
        // No folder given: the per-user default, no administrator needed.
        Case{"PerUser", {}, false, "\\AppData\\Local\\Programs\\Zarvex Interface", false},
        Case{"PerMachinePurgeUpgrade", {"/ALLUSERS", "/D=C:\\Apps\\Zarvex"}, true, "C:\\Apps\\Zarvex", true, true},
        Case{"PerMachineElevatedCopyLeavesThePurge", {"/ALLUSERS", "/D=C:\\Apps\\Zarvex"}, true, "C:\\Apps\\Zarvex",
             true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zx::e2e
