#include "ui/covering_panel.h"

#include <algorithm>
#include <string>

namespace zx {

void Cover(fw::Panel& panel, const std::vector<fw::Control*>& covered, bool cover) {
  if (!cover) panel.SetVisible(false);
  for (fw::Control* control : covered) control->SetVisible(!cover);
  if (cover) panel.SetVisible(true);
}

int PageCount(std::size_t count, int per_page) {
  const int n = static_cast<int>(count);
  return std::max(1, (n + per_page - 1) / per_page);
}

int ShowPage(int page, std::size_t count, int per_page, const PageControls& controls, const Texts* texts,
             const std::function<void(std::size_t item, fw::Button& slot)>& fill) {
  const int pages = PageCount(count, per_page);
  page = std::clamp(page, 0, pages - 1);
  for (std::size_t i = 0; i < controls.slots.size(); ++i) {
    const std::size_t item = static_cast<std::size_t>(page * per_page) + i;
    const bool used = static_cast<int>(i) < per_page && item < count;
    if (used) fill(item, *controls.slots[i]);
    controls.slots[i]->SetVisible(used);
  }
  controls.previous.SetEnabled(page > 0);
  controls.next.SetEnabled(page + 1 < pages);
  if (texts) {
    controls.label.SetCaption((*texts)[TextId::kPickerPage] + std::to_wstring(page + 1) + L" / " +
                              std::to_wstring(pages));
  }
  return page;
}

}  // namespace zx
