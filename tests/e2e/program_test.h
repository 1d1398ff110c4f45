// GoogleTest fixture for the end-to-end tests: one Session per test, the
// program started on demand, a screenshot kept in the artifacts folder when a
// test fails, and everything torn down whatever the outcome.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace zx::e2e {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<Session>(SessionOptions());
    ASSERT_EQ(session_->error(), "") << "end-to-end session could not be set up";
  }

  void TearDown() override {
    if (HasFailure() && session_ && session_->error().empty()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string(info->test_suite_name()) + "." + info->name();
      for (char& c : name)
        if (c == '/') c = '_';
      session_->Screenshot(name);
    }
    programs_.clear();
    session_.reset();
  }

  // The display a test runs on; a fixture of its own may ask for another.
  virtual Session::Options SessionOptions() const { return {}; }

  Session& session() { return *session_; }
  sim::Simulator& sim() { return session_->sim(); }

  // Starts zarvex.exe and waits until its driver double has connected to the
  // simulator: from then on the program is running its start-up. The first
  // Wine start in a fresh prefix is the slow one.
  Child* StartProgram() {
    auto p = session_->StartProgram();
    if (!p) {
      ADD_FAILURE() << "cannot start zarvex.exe: " << session_->error();
      return nullptr;
    }
    programs_.push_back(std::move(p));
    auto connected = sim().WaitFor(
        [](const sim::Event& e) { return e.kind == sim::Event::Kind::kConnected; }, 90s);
    if (!connected) {
      ADD_FAILURE() << "the program's driver never connected to the simulator";
      return nullptr;
    }
    return programs_.back().get();
  }

  // Seeds `values` (type, name, data) under the settings key, attaches the
  // adapter, starts the program, waits until it has opened and configured the
  // adapter, and starts watching injected input. Null, with the failure
  // added, when a step fails.
  std::unique_ptr<Child> StartWatchingInput(const std::vector<std::array<std::string, 3>>& values) {
    std::string out;
    if (!session_->RegSet("Software\\Velmora\\Zarvex Adapter", values, &out)) {
      ADD_FAILURE() << "cannot seed the settings: " << out;
      return nullptr;
    }
    sim().Attach();
    if (!StartProgram()) return nullptr;
    const std::string configured = ExpectOpenAndConfigure(sim(), 30s);
    if (!configured.empty()) {
      ADD_FAILURE() << configured;
      return nullptr;
    }
    auto watch = session_->WatchInput();
    if (!watch) ADD_FAILURE() << "watch-input did not get ready";
    return watch;
  }

  // Starts a copy from a run folder without the driver double.
  Child* StartProgramWithoutDriver() {
    auto p = session_->StartProgram(false);
    if (!p) {
      ADD_FAILURE() << "cannot start zarvex.exe: " << session_->error();
      return nullptr;
    }
    programs_.push_back(std::move(p));
    return programs_.back().get();
  }

  // The next write of the program that matches, within `timeout`.
  std::optional<sim::Event> NextWrite(const Bytes& bytes, Ms timeout) {
    return sim().WaitFor([&](const sim::Event& e) { return IsWrite(e, bytes); }, timeout);
  }

  std::optional<sim::Event> NextOf(sim::Event::Kind kind, Ms timeout) {
    return sim().WaitFor([&](const sim::Event& e) { return e.kind == kind; }, timeout);
  }

  // Waits for the program's error box, checks that it says `text`, and closes it
  // with its one button (captioned in the user's language) as a user would.
  void DismissErrorBox(const std::string& text) {
    const auto box = session().Probe({"wait-shown", "#32770", "Zarvex Interface", "30"});
    ASSERT_EQ(box.status, 0) << "no error box: " << box.Text();
    const auto texts = session().Probe({"children", "#32770", "Zarvex Interface"});
    bool named = false;
    std::string button;
    for (const auto& line : texts.lines) {
      named |= line.find(text) != std::string::npos;
      const auto f = Fields(line);
      if (f.size() >= 7 && f[0] == "child" && f[5] == "Button") button = f[6];
    }
    EXPECT_TRUE(named) << "the error box does not say \"" << text << "\": " << texts.Text();
    ASSERT_FALSE(button.empty()) << texts.Text();
    const auto click = session().Probe({"click", button, "#32770"});
    ASSERT_EQ(click.status, 0) << click.Text();
    const auto gone = session().Probe({"wait-gone", "#32770", "Zarvex Interface", "10"});
    EXPECT_EQ(gone.status, 0) << "the error box stayed: " << gone.Text();
  }

  // The copy started last, or null.
  Child* LastProgram() { return programs_.empty() ? nullptr : programs_.back().get(); }

  // Runs `tray ITEM` and expects the item to have been picked.
  void PickTrayItem(const std::string& item) {
    const auto r = session_->Probe({"tray", item});
    ASSERT_EQ(r.status, 0) << "tray menu item \"" << item << "\": " << r.Text();
  }

 private:
  std::unique_ptr<Session> session_;
  std::vector<std::unique_ptr<Child>> programs_;
};

}  // namespace zx::e2e
