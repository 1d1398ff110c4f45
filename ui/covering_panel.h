// What the panels that cover the settings window while they are open (the key
// picker, the profile panel) have in common: taking the window's place and
// giving it back, and a list of buttons shown a page at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/texts.h"
#include "framework/controls.h"

namespace zx {

// `panel` shows in the place of `covered`, or they show again in its place.
void Cover(fw::Panel& panel, const std::vector<fw::Control*>& covered, bool cover);

struct PageControls {
  std::vector<std::unique_ptr<fw::Button>>& slots;
  fw::Button& previous;
  fw::Button& next;
  fw::Label& label;  // "Стр. 1 / 3"
};

// The pages of `count` items, `per_page` (at least 1) to a page.
int PageCount(std::size_t count, int per_page);
// Shows page `page` (held within the pages) of `count` items in `controls`:
// `fill` gives each used slot its item; the other slots hide. Returns the page shown.
int ShowPage(int page, std::size_t count, int per_page, const PageControls& controls, const Texts* texts,
             const std::function<void(std::size_t item, fw::Button& slot)>& fill);

}  // namespace zx
