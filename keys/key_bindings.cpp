#include "keys/key_bindings.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "core/command_line.h"
#include "core/keys.h"
#include "framework/text.h"
#include "keys/buttons.h"
#include "settings/extra_values.h"

namespace zx {

namespace {

// The modifiers in the order they go down, and also the order they come up:
// releasing in press order keeps the injected stream identical to what the
// receiving programs have always been given.
struct Modifier {
  std::uint8_t bit;
  std::uint8_t vk;
};
constexpr std::array<Modifier, 3> kModifiers{{
    {ModCtrl, kVkControl},
    {ModShift, kVkShift},
    {ModAlt, kVkMenu},
}};

std::string WhyDefault(const ForegroundProgram& front) {
  switch (front.state) {
    case ForegroundProgram::State::kNone: return "no window in front";
    case ForegroundProgram::State::kUnknown: return "the program in front cannot be asked for its name";
    case ForegroundProgram::State::kElevated: return "the program in front runs as administrator";
    case ForegroundProgram::State::kNamed: break;
  }
  return fw::Narrow(front.exe) + " in front";
}

const ButtonRow* TableRowOf(Binding button) {
  for (const ButtonRow& row : kButtonTable) {
    if (row.binding == button) return &row;
  }
  return nullptr;
}

}  // namespace

std::uint64_t KeyBindings::SteadyMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

KeyBindings::KeyBindings(fw::Application& app, Platform& platform, Settings& settings, Adapter& adapter,
                         Input& input, Clock clock)
    : DoubleTimer(app, "DoubleTimer"),
      platform_(platform),
      settings_(settings),
      adapter_(adapter),
      input_(input),
      clock_(std::move(clock)) {
  DoubleTimer.OnTimer = [this] { DoubleTimerTimer(); };
  // Whenever held input is let go of (the adapter gone, sleep, the end), a
  // press still waiting for its second is forgotten: after the adapter's
  // return it would act on a press from before.
  input_.OnRelease([this] {
    decision_.Reset();
    Rearm();
  });
}

SettingsRecord KeyBindings::BindingsInForce() {
  const ForegroundProgram front = platform_.ForegroundProcess();
  const Profile* profile = ProfileFor(settings_.profiles(), front);
  const std::wstring name = profile ? profile->name : std::wstring();
  if (last_profile_ != name) {
    last_profile_ = name;
    platform_.Log(profile ? "buttons: profile \"" + fw::Narrow(name) + "\" (" + fw::Narrow(front.exe) + " in front)"
                          : "buttons: default profile (" + WhyDefault(front) + ")");
  }
  return InForce(settings_.record(), profile);
}

void KeyBindings::PressButton(std::uint8_t group, std::uint8_t code) {
  const auto matches = [&](const ButtonRow& row) { return row.group == group && row.code == code; };
  if (std::none_of(kButtonTable.begin(), kButtonTable.end(), matches)) return;
  const SettingsRecord in_force = BindingsInForce();
  // Every row is its own test; none is skipped because an earlier one matched.
  for (const ButtonRow& row : kButtonTable) {
    if (!matches(row)) continue;
    const bool has_double = in_force.doubles[row.binding].enabled != 0;
    for (const Decision& d : decision_.Press(row.binding, has_double, DoubleTimeMs(in_force), clock_()))
      Act(d, d.earlier ? waiting_bindings_ : in_force);
    // A press that waits now is this one.
    if (decision_.deadline()) waiting_bindings_ = in_force;
  }
  Rearm();
}

void KeyBindings::DoubleTimerTimer() {
  DoubleTimer.SetEnabled(false);
  if (std::optional<Decision> due = decision_.Expire(clock_())) Act(*due, waiting_bindings_);
  // A tick a little early leaves the press waiting for the rest of its time.
  Rearm();
}

void KeyBindings::Rearm() {
  const std::optional<std::uint64_t> deadline = decision_.deadline();
  DoubleTimer.SetEnabled(false);
  if (!deadline) return;
  const std::uint64_t now = clock_();
  DoubleTimer.SetInterval(*deadline > now ? static_cast<std::uint32_t>(*deadline - now) : 1);
  DoubleTimer.SetEnabled(true);
}

void KeyBindings::Act(const Decision& decision, const SettingsRecord& in_force) {
  const bool second = decision.kind == PressKind::kDouble;
  const ButtonBinding& binding = second ? in_force.doubles[decision.button] : in_force.bindings[decision.button];
  if (!binding.enabled) return;
  const std::wstring& run = second ? in_force.doubleRuns[decision.button] : in_force.runs[decision.button];
  // Only after the action: the beep confirms what was done, once per action.
  std::function<void()> beep;
  const ButtonRow* row = TableRowOf(decision.button);
  if (row && row->beep_after) beep = [this] { adapter_.Beep("$01"); };
  if (!SplitCommandLine(run).path.empty()) {
    BringUp(decision, run);
    if (beep) beep();
  } else {
    PressBinding(binding.mods, binding.key, std::move(beep));
  }
}

void KeyBindings::BringUp(const Decision& decision, const std::wstring& command_line) {
  const CommandLine command = SplitCommandLine(command_line);
  const BringUpOutcome outcome = platform_.BringUpProgram(command.path, command.arguments);
  if (outcome.result != BringUpResult::kFailed) return;
  // Once per binding and command line: a button pressed again and again must
  // not fill the log or keep the balloon up.
  std::wstring& reported = reported_[decision.button][decision.kind == PressKind::kDouble ? 1 : 0];
  if (reported == command_line) return;
  reported = command_line;
  platform_.Log("program binding: \"" + fw::Narrow(command.path) + "\" cannot be started (error " +
                std::to_string(outcome.error) + ")");
  if (failed_notice_) failed_notice_(command.path);
}

void KeyBindings::PressBinding(std::uint8_t mods, std::uint8_t key, std::function<void()> done) {
  std::vector<std::uint8_t> modifiers;
  for (const Modifier& m : kModifiers) {
    if (mods & m.bit) modifiers.push_back(m.vk);
  }
  // The key is injected whatever it is, 0 included: a binding that was enabled
  // without a key still shows its modifiers to the focused program.
  input_.Keystroke(std::move(modifiers), key, kModifierSettleMs, std::move(done));
}

}  // namespace zx
