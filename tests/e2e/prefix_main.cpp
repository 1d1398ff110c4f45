// Builds the template Wine prefix afresh, once per test run (the CTest fixture
// that every end-to-end test requires), so no test inherits a stale prefix.
#include <cstdio>

#include "tests/e2e/harness.h"

int main() {
  std::string error;
  zx::e2e::FindWinBuild(&error);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!zx::e2e::EnsureTemplatePrefix(true, &error)) {
    std::fprintf(stderr, "template prefix: %s\n", error.c_str());
    return 1;
  }
  std::printf("template prefix ready: %s\n", zx::e2e::TemplatePrefix().c_str());
  return 0;
}
