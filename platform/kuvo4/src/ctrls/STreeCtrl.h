// The tree control ("treectrl"): items it keeps itself, one row per visible item (all ancestors
// expanded), indented by depth. A click on the toggle box of an item with children (the first
// "indent" pixels of its row after the indentation) expands or collapses it, on its check box
// (the next "indent" pixels, with "checkBox" set) toggles its check, elsewhere selects it; a
// double click raises EVT_TC_DBCLICK and, unless cancelled, toggles the item.
// Handles are unique in the process and never reused: a handle of a removed item, of another
// tree or a made-up one names no item and is refused. Attributes: "itemHeight" (20), "indent"
// (16), "checkBox".
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "TPanel.h"

namespace KUVO {

class STreeCtrl : public TPanel<ITreeCtrl> {
 public:
  HSTREEITEM InsertItemW(const wchar_t* pszItemText, int nImage, int nSelectedImage, long lParam, HSTREEITEM hParent,
                         HSTREEITEM hInsertAfter) override;
  HSTREEITEM InsertItem(const char* pszItemText, int nImage, int nSelectedImage, long lParam, HSTREEITEM hParent,
                        HSTREEITEM hInsertAfter) override;
  BOOL RemoveItem(HSTREEITEM hItem) override;
  void RemoveAllItems() override;
  HSTREEITEM GetRootItem() const override;
  HSTREEITEM GetNextSiblingItem(HSTREEITEM hItem) const override;
  HSTREEITEM GetPrevSiblingItem(HSTREEITEM hItem) const override;
  HSTREEITEM GetChildItem(HSTREEITEM hItem, BOOL bFirst = TRUE) const override;
  HSTREEITEM GetParentItem(HSTREEITEM hItem) const override;
  HSTREEITEM GetSelectedItem() const override { return m_hSel; }
  HSTREEITEM GetNextItem(HSTREEITEM hItem) const override;
  void SortChildren(HSTREEITEM hItem, FunTreeSortCallback sortFunc, void* pCtx) override;
  BOOL SelectItem(HSTREEITEM hItem, BOOL bEnsureVisible = TRUE) override;
  BOOL GetItemTextW(HSTREEITEM hItem, IStringW* strText) const override;
  BOOL GetItemText(HSTREEITEM hItem, IStringA* strText) const override;
  BOOL SetItemTextW(HSTREEITEM hItem, const wchar_t* lpszItem) override;
  BOOL SetItemText(HSTREEITEM hItem, const char* lpszItem) override;
  BOOL GetItemImage(HSTREEITEM hItem, int* nImage, int* nSelectedImage) override;
  BOOL SetItemImage(HSTREEITEM hItem, int nImage, int nSelectedImage) override;
  long GetItemData(HSTREEITEM hItem) const override;
  BOOL SetItemData(HSTREEITEM hItem, long lParam) override;
  BOOL ItemHasChildren(HSTREEITEM hItem) const override;
  int GetCheckState(HSTREEITEM hItem) const override;
  BOOL SetCheckState(HSTREEITEM hItem, BOOL bCheck) override;
  BOOL Expand(HSTREEITEM hItem, UINT nCode = TVC_EXPAND) override;
  BOOL EnsureVisible(HSTREEITEM hItem) override;

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;
  void UpdateChildrenPosition() override;
  BOOL IsFocusable() const override { return TRUE; }

  // Whether an item is expanded (FALSE for no item).
  BOOL IsExpanded(HSTREEITEM hItem) const;
  int GetVisibleCount() const { return m_nVisible; }

 protected:
  int GetScrollLineSize(BOOL) const override { return m_nItemHeight; }

 private:
  struct Node {
    HSTREEITEM handle = 0;
    std::string text;
    int image = 0;
    int selImage = 0;
    long data = 0;
    int check = STVICheckBox_UnChecked;
    bool expanded = false;
    Node* parent = nullptr;
    Node* firstChild = nullptr;
    Node* lastChild = nullptr;
    Node* prev = nullptr;
    Node* next = nullptr;
  };

  Node* Find(HSTREEITEM hItem) const;
  // The node of a parent argument: 0 and STVI_ROOT are the root (NULL, found); *ok is false for a
  // handle that names no item.
  Node* ParentOf(HSTREEITEM hParent, bool* ok) const;
  Node* FirstOf(Node* parent) const { return parent ? parent->firstChild : m_first; }
  Node* LastOf(Node* parent) const { return parent ? parent->lastChild : m_last; }
  void Link(Node* node, Node* parent, Node* after);  // after NULL: first
  void Unlink(Node* node);
  // Rows below an expanded item (its visible descendants).
  int VisibleBelow(const Node* node) const;
  // Whether an item has a row: every item above it is expanded.
  bool AncestorsExpanded(const Node* node) const;
  int Depth(const Node* node) const;
  // The next item in visible order (NULL after the last).
  const Node* NextVisible(const Node* node) const;
  int RowOf(const Node* node) const;
  const Node* NodeAtRow(int row) const;
  void UpdateExtent();
  // Sets a subtree's check, then the ancestors' after their children.
  void CheckSubtree(Node* node, int check);
  void UpdateParentChecks(Node* node);
  // Ends a subtree's nodes (children first) and forgets their handles; the selection goes with it.
  void Free(Node* node);
  void OnClick(POINT pt, bool dbl);

  std::unordered_map<HSTREEITEM, Node> m_items;  // elements keep their addresses
  Node* m_first = nullptr;
  Node* m_last = nullptr;
  HSTREEITEM m_hSel = 0;
  int m_nVisible = 0;  // rows
  int m_nItemHeight = 20;
  int m_nIndent = 16;
  bool m_bCheckBox = false;
};

}  // namespace KUVO
