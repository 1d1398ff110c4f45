// The main window on the headless framework with the recording platform, made
// once per process: a window per input would cost a link thread each time.
// Its link thread is stopped at once: the targets hand frames over and take
// the requests themselves, and a running thread woken by every placed request
// cost more than the dispatch itself. Each target resets what an input can
// change, so that an input does the same wherever it runs.
#pragma once

#include <chrono>

#include "framework/headless.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_form.h"

namespace zx::fuzz {

struct World {
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
  World() {
    form.Create();
    form.adapter().Link().Terminate();
    form.adapter().Link().WaitFor(std::chrono::seconds(10));
  }
};

inline World& TheWorld() {
  static World* world = new World;  // never ended: the process's end does it
  return *world;
}

}  // namespace zx::fuzz
