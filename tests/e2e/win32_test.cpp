// The framework's Win32 backend and platform against real windows: their own
// GoogleTest program, run under this suite's Wine and display.
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

TEST_F(ProgramTest, RealWindowTestsOfTheBackendAndPlatformPass) {
  const ProbeResult r = session().RunToEnd(session().build().window_tests, {"--gtest_brief=1"}, 120s);
  EXPECT_EQ(r.status, 0) << r.Text();
}

}  // namespace
}  // namespace zx::e2e
