// The main window on the headless framework with the recording platform, made
// once for a whole fuzzing run: a window per input would cost a link thread
// (and its 10 ms polls) each time. Inputs set what they depend on; the rest
// carries over from one input to the next, as it does in a long run.
#pragma once

#include "framework/headless.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_form.h"

namespace zx::fuzz {

struct World {
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
  World() { form.Create(); }
};

inline World& TheWorld() {
  static World* world = new World;  // never ended: the process's end does it
  return *world;
}

}  // namespace zx::fuzz
