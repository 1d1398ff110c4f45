// The core against a window that changes on its own: what a peer reports is
// taken through the ordinary setters without being sent back, a program's call
// always reaches the window, and the focus is what the window reports.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "framework/headless.h"

namespace fw {
namespace {

// Stands for a real window: records what the core sends it.
class RecordingPeer : public ControlPeer {
 public:
  explicit RecordingPeer(std::vector<Prop>& sent) : sent_(sent) {}
  void Changed(Prop prop) override { sent_.push_back(prop); }

 private:
  std::vector<Prop>& sent_;
};

class FollowTest : public ::testing::Test {
 protected:
  FollowTest() {
    for (Control* c : std::initializer_list<Control*>{&form, &check, &radio1, &radio2, &edit, &bar}) {
      c->AttachPeer(std::make_unique<RecordingPeer>(sent[c]));
    }
    check.OnClick = [&] { edit.SetEnabled(check.checked()); };
    bar.SetRange(1, 5);
    bar.OnChange = [&] { ++bar_changes; };
    edit.SetEnabled(false);
    for (auto& [control, props] : sent) props.clear();
  }

  std::map<Control*, std::vector<Prop>> sent;
  HeadlessBackend backend;
  Application app{backend};
  Form form{app, "Form", L"TTest"};
  CheckBox check{&form, "Check"};
  RadioButton radio1{&form, "Radio1"};
  RadioButton radio2{&form, "Radio2"};
  Edit edit{&form, "Edit"};
  ScrollBar bar{&form, "Bar"};
  int bar_changes = 0;
};

TEST_F(FollowTest, StateTheWindowReportsRunsHandlersButIsNotSentBack) {
  check.FollowWindow([&] { check.SetChecked(true); });
  EXPECT_TRUE(check.checked());
  EXPECT_TRUE(sent[&check].empty());
  // The handler's own changes to other controls do reach their windows.
  EXPECT_EQ(sent[&edit], std::vector<Prop>{Prop::kEnabled});

  radio2.SetChecked(true);
  sent[&radio1].clear();
  sent[&radio2].clear();
  radio1.FollowWindow([&] { radio1.SetChecked(true); });
  EXPECT_TRUE(sent[&radio1].empty());
  EXPECT_EQ(sent[&radio2], std::vector<Prop>{Prop::kChecked});
  EXPECT_FALSE(radio2.checked());

  bar.FollowWindow([&] { bar.SetPosition(4); });
  EXPECT_EQ(bar.position(), 4);
  EXPECT_EQ(bar_changes, 1);
  EXPECT_TRUE(sent[&bar].empty());

  edit.FollowWindow([&] { edit.SetEnabled(false); edit.SetCaption(L"typed"); edit.SetReadOnly(true); });
  EXPECT_FALSE(edit.enabled());
  EXPECT_TRUE(edit.read_only());
  EXPECT_EQ(edit.caption(), L"typed");
  EXPECT_EQ(sent[&edit], std::vector<Prop>{Prop::kEnabled});  // only the handler's, before

  // Back to normal afterwards, also when the handler threw.
  check.OnClick = [] { throw std::runtime_error("handler"); };
  EXPECT_THROW(check.FollowWindow([&] { check.SetChecked(false); }), std::runtime_error);
  check.OnClick = nullptr;
  check.SetChecked(true);
  EXPECT_EQ(sent[&check], std::vector<Prop>{Prop::kChecked});
}

TEST_F(FollowTest, ShowAndHideReachTheWindowWhateverTheCoreBelieved) {
  // Shown by someone else: the core follows, then "show" must still act, as the
  // window may have been minimised meanwhile.
  form.FollowWindow([&] { form.SetVisible(true); form.SetMinimized(true); });
  EXPECT_TRUE(form.visible());
  EXPECT_TRUE(sent[&form].empty());
  form.Show();
  EXPECT_FALSE(form.minimized());
  EXPECT_EQ(sent[&form], (std::vector<Prop>{Prop::kVisible, Prop::kZOrder}));

  // Hidden by someone else, then hidden by the program: still sent.
  sent[&form].clear();
  form.FollowWindow([&] { form.SetVisible(false); });
  form.Hide();
  EXPECT_EQ(sent[&form], std::vector<Prop>{Prop::kVisible});
}

TEST_F(FollowTest, SettersAfterTheWindowExistsReachIt) {
  edit.SetReadOnly(true);
  edit.SetHint(L"подсказка");
  form.SetFont(L"Arial", 20);
  form.SetFont(L"Arial", 20);
  EXPECT_EQ(sent[&edit], (std::vector<Prop>{Prop::kReadOnly, Prop::kHint}));
  EXPECT_EQ(sent[&form], std::vector<Prop>{Prop::kFont});
}

TEST_F(FollowTest, FocusOfAControlWithAWindowIsTheSystemsToGive) {
  SetFocusedControl(nullptr);
  edit.SetEnabled(true);
  sent[&edit].clear();
  edit.SetFocus();
  // Asked of the window, not taken: until the window reports it, nothing has it.
  EXPECT_EQ(sent[&edit], std::vector<Prop>{Prop::kFocus});
  EXPECT_FALSE(edit.Focused());
  SetFocusedControl(&edit);  // the backend's report
  // Disabled: the window reports the loss itself.
  edit.SetEnabled(false);
  EXPECT_TRUE(edit.Focused());
  SetFocusedControl(nullptr);

  // Without a window the core gives the focus, and takes it from a disabled control.
  Edit loose{nullptr, "Loose"};
  loose.SetFocus();
  EXPECT_TRUE(loose.Focused());
  loose.SetEnabled(false);
  EXPECT_EQ(FocusedControl(), nullptr);
}

}  // namespace
}  // namespace fw
