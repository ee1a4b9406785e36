// The item panels a view shows: one per shown item, kept by the item's key (its position, or its
// tree handle). Panels of items that leave the view go back to a pool of their view type and are
// filled again for the next item of that type, so a view holds about a screenful of panels
// however many items its adapter has. The set holds a reference of each panel, shown or pooled,
// and ends them all (Clear) when the view lets them go.
#pragma once
#include <functional>
#include <vector>

#include "SItemPanel.h"

namespace KUVO {

class SItemPanels {
 public:
  // An item to show: its key, its view type and its rectangle in host coordinates.
  struct Slot {
    ULONG_PTR key;
    int type;
    RECT rc;
  };
  // Fills a panel (which the set keeps alive during the call) for an item; it may change the view.
  typedef std::function<void(const Slot& slot, SItemPanel* panel)> FillFn;

  explicit SItemPanels(SItemPanelFrame* pFrame) : m_pFrame(pFrame) {}
  ~SItemPanels() { Clear(); }
  SItemPanels(const SItemPanels&) = delete;
  SItemPanels& operator=(const SItemPanels&) = delete;

  // Shows exactly `slots`: an item shown already keeps its panel (filled again with `refill`),
  // the others get one from the pool or a new one; `fill` runs for each panel given to an item.
  // The panels are placed before any fill runs. Their handlers may end the set (Clear) meanwhile:
  // the pass then goes on over ended panels, and fills none.
  void Show(const std::vector<Slot>& slots, bool refill, const FillFn& fill);
  // Fills the panel of one shown item again.
  void Refill(ULONG_PTR key, const FillFn& fill);
  // Ends every panel, pooled ones included.
  void Clear();

  SItemPanel* Find(ULONG_PTR key) const;
  // The shown panel under a point of the host, NULL when none; `slot` receives its item's slot.
  SItemPanel* FromPoint(POINT pt, Slot* slot = nullptr) const;
  // Whether `slots` show the item of `slot` in a panel of the same view type (it keeps its panel).
  static bool Keeps(const std::vector<Slot>& slots, const Slot& slot);
  size_t Count() const { return m_shown.size(); }
  std::vector<ULONG_PTR> Keys() const;

 private:
  struct Shown {
    Slot slot;
    SItemPanel* panel;  // one reference
    bool fresh;         // given to its item by the last Show: to be filled
  };
  struct Pooled {
    int type;
    SItemPanel* panel;  // one reference
  };
  static void Place(SItemPanel* panel, const Slot& slot);
  void End(SItemPanel* panel);
  // A pooled panel of view type `type` (the one pooled first), NULL when none.
  SItemPanel* FromPool(int type);

  SItemPanelFrame* m_pFrame;  // the view the set is a member of
  std::vector<Shown> m_shown;
  std::vector<Pooled> m_pool;  // in the order the panels left their items
  // Kept between calls so that a scroll allocates nothing: the next shown set, and the wanted
  // slots by key (key, index in the slots).
  std::vector<Shown> m_next;
  std::vector<std::pair<ULONG_PTR, size_t>> m_wanted;
};

}  // namespace KUVO
