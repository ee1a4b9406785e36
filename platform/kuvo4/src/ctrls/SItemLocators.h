// The views' default item locators: rows of one height, tiles of one size, and tree rows with an
// indent per level.
#pragma once
#include <unordered_set>

#include "kuvo4/kuvo4.h"

namespace KUVO {

// The live locators of one kind. Locators cross scripts as bare addresses, so a view takes only
// an address that names a live locator of its own kind: a freed one, or one of another kind, is
// never called.
template <class L>
class LiveLocators {
 public:
  static bool Has(const L* locator) { return Set().count(locator) != 0; }
  static void Add(const L* locator) { Set().insert(locator); }
  static void Remove(const L* locator) { Set().erase(locator); }

 private:
  static std::unordered_set<const L*>& Set() {
    static std::unordered_set<const L*> s_live;
    return s_live;
  }
};

// A locator that is known live while it exists.
template <class L>
class TLiveLocator : public TObjRefImpl<L> {
 public:
  TLiveLocator() { LiveLocators<L>::Add(this); }
  ~TLiveLocator() override { LiveLocators<L>::Remove(this); }
};

class SListViewItemLocator : public TLiveLocator<IListViewItemLocator> {
 public:
  explicit SListViewItemLocator(int nHeight) : m_nHeight(nHeight > 0 ? nHeight : 1) {}
  int GetItemHeight() const override { return m_nHeight; }
  void SetItemHeight(int nHeight) override {
    if (nHeight > 0) m_nHeight = nHeight;
  }
  int GetTotalHeight(int nItems) const override;
  int Item2Position(int iItem) const override;
  int Position2Item(int position, int nItems) const override;
  int GetScrollLineSize() const override { return m_nHeight; }

 private:
  int m_nHeight;
};

class STileViewItemLocator : public TLiveLocator<ITileViewItemLocator> {
 public:
  STileViewItemLocator(int cx, int cy) { SetTileSize(cx, cy); }
  void SetTileViewWidth(int width) override { m_nWidth = width; }
  void SetTileSize(int cx, int cy) override {
    if (cx > 0) m_cx = cx;
    if (cy > 0) m_cy = cy;
  }
  int GetItemLineHeight() const override { return m_cy; }
  int GetCountInRow() const override;
  tagRECT GetItemRect(int iItem) const override;
  int GetTotalHeight(int nItems) const override;
  int Position2Item(int position, int nItems) const override;
  int GetScrollLineSize() const override { return m_cy; }

 private:
  int m_nWidth = 0;
  int m_cx = 1;
  int m_cy = 1;
};

class STreeViewItemLocator : public TLiveLocator<ITreeViewItemLocator> {
 public:
  STreeViewItemLocator(int nHeight, int nIndent) : m_nHeight(nHeight > 0 ? nHeight : 1), m_nIndent(nIndent) {}
  int GetItemHeight() const override { return m_nHeight; }
  void SetItemHeight(int nHeight) override {
    if (nHeight > 0) m_nHeight = nHeight;
  }
  int GetIndent() const override { return m_nIndent; }
  void SetIndent(int nIndent) override {
    if (nIndent >= 0) m_nIndent = nIndent;
  }
  int GetScrollLineSize() const override { return m_nHeight; }

 private:
  int m_nHeight;
  int m_nIndent;
};

}  // namespace KUVO
