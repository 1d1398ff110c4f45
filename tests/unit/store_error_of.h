// The store's error as the tests compare it: the text of the StoreError that
// `run` raised, empty when it raised none.
#pragma once

#include <string>

#include "settings/store.h"

namespace zx::test {

template <class F>
std::string StoreErrorOf(F run) {
  try {
    run();
  } catch (const StoreError& e) {
    return e.what();
  }
  return "";
}

}  // namespace zx::test
