// A window's rectangle: where its position puts it within its parent, and its children placed
// again when it moves. Coordinates are ints whatever a layout or a script gives: sums and spans
// that would leave the int range stay at its ends.
#include <climits>
#include <cstdint>
#include <cwctype>

#include "Geometry.h"
#include "kuvo4/SEvents.h"
#include "kuvo4/SWindow.h"

namespace KUVO {

namespace {

// A space as wcstol skips it (ASCII ones told without a library call).
bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || (c >= 0x80 && iswspace(c)); }

// One field of a position at `p`, as wcstol reads a number (spaces before it, a sign), with
// spaces after it, up to a comma or the text's end (where *next points then). The value is kept
// within +-INT_MAX, so that one counted from the far edge can be negated; *negative tells a minus.
bool ParseField(const wchar_t* p, const wchar_t** next, int* value, bool* negative) {
  while (IsSpace(*p)) p++;
  *negative = *p == L'-';
  if (*p == L'-' || *p == L'+') p++;
  if (*p < L'0' || *p > L'9') return false;
  int64_t v = 0;
  for (; *p >= L'0' && *p <= L'9'; p++)
    if (v <= INT_MAX) v = v * 10 + (*p - L'0');
  if (v > INT_MAX) v = INT_MAX;
  while (IsSpace(*p)) p++;
  if (*p != L',' && *p != 0) return false;
  *next = p;
  *value = *negative ? -(int)v : (int)v;
  return true;
}

}  // namespace

// ---- rectangles ---------------------------------------------------------------------------------

void SWindow::GetWindowRect(tagRECT* prect) const {
  if (!prect) return;
  *prect = RECT{0, 0, 0, 0};
  m_tree.GetRect(m_swnd, prect);
}

void SWindow::GetClientRect(tagRECT* prect) const { GetWindowRect(prect); }

void SWindow::GetVisibleRect(tagRECT* prect) const {
  if (!prect) return;
  RECT rc;
  GetWindowRect(&rc);
  for (SWindow* p = GetParentWnd(); p; p = p->GetParentWnd()) {
    RECT prc;
    p->GetWindowRect(&prc);
    if (!IntersectRect(&rc, &rc, &prc)) break;
  }
  *prect = rc;
}

void SWindow::GetChildrenLayoutRect(tagRECT* prc) const { GetClientRect(prc); }

void SWindow::GetDesiredSize(tagSIZE* psz, int, int) {
  if (!psz) return;
  RECT rc;
  GetWindowRect(&rc);
  psz->cx = Span(rc.left, rc.right);
  psz->cy = Span(rc.top, rc.bottom);
}

BOOL SWindow::IsContainPoint(tagPOINT pt, BOOL) const {
  RECT rc;
  GetWindowRect(&rc);
  return PtInRect(&rc, pt);
}

UINT SWindow::SwndFromPoint(tagPOINT* pt, BOOL) const { return pt ? m_tree.HitTestFrom(m_swnd, *pt) : 0; }

void SWindow::Move(const tagRECT* prect) {
  if (!prect) return;
  m_pos.set = false;  // placed by hand from now on
  SetRectInternal(*prect);
}

void SWindow::Move2(int x, int y, int cx, int cy) {
  RECT rc;
  GetWindowRect(&rc);
  if (cx < 0) cx = Span(rc.left, rc.right);
  if (cy < 0) cy = Span(rc.top, rc.bottom);
  RECT to = RectAt(x, y, cx, cy);
  Move(&to);
}

bool SWindow::SetRectInternal(const RECT& rc) {
  RECT old;
  if (!m_tree.SetRect(m_swnd, rc, &old) || EqualRect(&old, &rc)) return false;
  const bool sized =
      Span(old.left, old.right) != Span(rc.left, rc.right) || Span(old.top, old.bottom) != Span(rc.top, rc.bottom);
  // A window being loaded raises nothing, and has no children yet to place.
  const bool raise = sized && m_nLoading == 0;
  if (!raise && m_tree.GetChildCount(m_swnd) == 0) return false;
  AddRef();  // a handler may end the window
  if (raise) {
    EventSwndSize evt(this);
    evt.szWnd = SIZE{Span(rc.left, rc.right), Span(rc.top, rc.bottom)};
    RaiseEvent(&evt, FALSE);
  }
  UpdateChildrenPosition();
  Release();
  return true;
}

// ---- positions ----------------------------------------------------------------------------------

BOOL SWindow::SetPos(const wchar_t* pszPos) {
  if (!pszPos) return FALSE;
  // Exactly four fields; the position changes only when the whole text is one.
  PosSpec pos;
  const wchar_t* p = pszPos;
  for (int i = 0; i < 4; i++) {
    bool negative;
    if (!ParseField(p, &p, &pos.v[i], &negative)) return FALSE;
    if ((i < 3) != (*p == L',')) return FALSE;
    p++;
    // A negative right or bottom counts from the parent's right or bottom edge ("-0" is the edge).
    if (i >= 2 && negative) {
      pos.fromEnd[i] = true;
      pos.v[i] = -pos.v[i];
    }
  }
  pos.set = true;
  m_pos = pos;
  ApplyPos();
  return TRUE;
}

void SWindow::ApplyPos() {
  if (!m_pos.set) return;
  RECT parent = {0, 0, 0, 0};
  if (SWindow* p = GetParentWnd()) p->GetClientRect(&parent);  // virtual: a control may narrow it
  PlaceIn(parent);
}

bool SWindow::PlaceIn(const RECT& parent) {
  if (!m_pos.set) return false;
  const int* v = m_pos.v;
  RECT rc;
  rc.left = Sum(parent.left, v[0]);
  rc.top = Sum(parent.top, v[1]);
  rc.right = m_pos.fromEnd[2] ? Diff(parent.right, v[2]) : Sum(parent.left, v[2]);
  rc.bottom = m_pos.fromEnd[3] ? Diff(parent.bottom, v[3]) : Sum(parent.top, v[3]);
  return SetRectInternal(rc);
}

void SWindow::RequestRelayout() { m_bLayoutDirty = true; }

void SWindow::UpdateLayout() {
  m_bLayoutDirty = false;
  UpdateChildrenPosition();
}

void SWindow::UpdateChildrenPosition() {
  if (m_tree.GetChildCount(m_swnd) == 0) return;
  // The children are taken first, and each is found again by its handle: a handler of a child's
  // size event may change the tree. The client rectangle is read once, until a child's placing
  // calls out (a handler may move anything): from then on each child reads its parent's again.
  RECT client;
  GetClientRect(&client);  // virtual: a control may narrow it
  bool calledOut = false;
  for (SWND c : m_tree.GetChildren(m_swnd)) {
    SWindow* child = static_cast<SWindow*>(m_tree.GetWindow(c));
    if (!child) continue;
    if (calledOut)
      child->ApplyPos();
    else
      calledOut = child->PlaceIn(client);
  }
}

BOOL SWindow::IsLayoutDirty() const { return m_bLayoutDirty ? TRUE : FALSE; }

}  // namespace KUVO
