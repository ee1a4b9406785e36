/*
 * Drives a target window's position, size and alpha from a list of property value holders, at most
 * one per property name. SetPropertyValuesHolder(s) fill the list, taking a reference on each
 * holder. A holder replaced by name, or dropped by ClearHolders, moves to m_retired and is
 * released only in the destructor, so a pointer returned by the getters stays alive as long as the
 * animator. For each frame, onEvaluateValue copies the list and passes each holder to Apply. Apply
 * reads the value at the fraction and maps it, by property name, onto Move, Move2 or SetAlpha.
 */
#include "kuvo4/SPropertyAnimator.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "kuvo4/IWindow.h"
#include "kuvo4/SPropertyValuesHolder.h"

namespace KUVO {

namespace {

// Coordinates stay where their sums cannot overflow.
constexpr long kMaxCoord = 100000000;
// Clamps to plus or minus kMaxCoord. For example, 250000000 becomes 100000000, and a left of
// 100000000 plus a width of 100000000 gives 200000000, which still fits a 32-bit LONG.
LONG Coord(long v) { return (LONG)(v < -kMaxCoord ? -kMaxCoord : v > kMaxCoord ? kMaxCoord : v); }

// The animated value of an int-like property (int, float or byte holders).
bool ReadNumber(IPropertyValuesHolder* h, float fraction, long* out) {
  unsigned char buf[SPropertyValuesHolder::kMaxValueSize] = {};
  // Fails when the holder has no value to give at this fraction.
  if (!h->GetAnimatedValue(fraction, buf)) return false;
  switch (h->GetValueType()) {
    case PT_INT: {
      int32_t v;
      memcpy(&v, buf, 4);
      *out = v;
      break;
    }
    case PT_FLOAT: {
      float v;
      memcpy(&v, buf, 4);
      // NaN and infinities are rejected rather than rounded, and finite values are clamped before
      // lroundf so the rounding cannot overflow; 3.6 gives 4.
      if (!std::isfinite(v)) return false;
      const float lim = (float)kMaxCoord;
      *out = lroundf(v < -lim ? -lim : v > lim ? lim : v);
      break;
    }
    case PT_BYTE:
      *out = buf[0];
      break;
    // Point, size, rect and colorref holders are not numbers here, so a
    // left/top/width/height/alpha holder of those types is ignored.
    default:
      return false;
  }
  *out = Coord(*out);
  return true;
}

}  // namespace

SPropertyAnimator::SPropertyAnimator(IWindow* target) { SetTarget(target); }

// Live holders are moved to m_retired first, so every reference taken is released exactly once
// here.
SPropertyAnimator::~SPropertyAnimator() {
  ClearHolders();
  for (IPropertyValuesHolder* h : m_retired) h->Release();
}

IWindow* SPropertyAnimator::GetTarget() const { return m_target; }

// Keeps a plain pointer; no reference is taken on the target.
void SPropertyAnimator::SetTarget(IWindow* target) {
  if (target != m_target) m_target = target;
}

// Moves rather than releases, so a holder dropped from the list stays valid until the destructor.
void SPropertyAnimator::ClearHolders() {
  m_retired.insert(m_retired.end(), m_holders.begin(), m_holders.end());
  m_holders.clear();
}

// The reference is taken before the scan and given back if the same holder is already listed, so a
// holder is never held twice.
void SPropertyAnimator::SetPropertyValuesHolder(IPropertyValuesHolder* holder) {
  if (!holder) return;
  holder->AddRef();
  const wchar_t* name = holder->GetPropertyName();
  for (auto& h : m_holders) {
    const wchar_t* other = h->GetPropertyName();
    if (h == holder) {
      holder->Release();
      return;
    }
    // A holder with the same name replaces the old one in place, keeping its position in the list.
    // Unnamed holders never match and are always appended.
    if (name && other && wcscmp(name, other) == 0) {
      m_retired.push_back(h);
      h = holder;
      return;
    }
  }
  m_holders.push_back(holder);
}

// Replaces the whole list. A null array or a count of 0 or less leaves it empty, and of duplicate
// names the later holder wins.
void SPropertyAnimator::SetPropertyValuesHolders(IPropertyValuesHolder** holders, int count) {
  ClearHolders();
  if (!holders) return;
  for (int i = 0; i < count; ++i) SetPropertyValuesHolder(holders[i]);
}

IPropertyValuesHolder* SPropertyAnimator::GetPropertyValuesHolderByName(const wchar_t* name) const {
  if (!name) return nullptr;
  for (IPropertyValuesHolder* h : m_holders) {
    const wchar_t* n = h->GetPropertyName();
    if (n && wcscmp(n, name) == 0) return h;
  }
  return nullptr;
}

IPropertyValuesHolder* SPropertyAnimator::GetPropertyValuesHolderByIndex(int index) const {
  if (index < 0 || index >= (int)m_holders.size()) return nullptr;
  return m_holders[(size_t)index];
}

int SPropertyAnimator::GetPropertyValuesHolderCount() const { return (int)m_holders.size(); }

IValueAnimator* SPropertyAnimator::NewSameKind() const { return new SPropertyAnimator(nullptr); }

// Does nothing unless the source reports the PropertyAnimator class. Holders are deep-copied, so
// later edits to the source's holders do not reach this animator.
void SPropertyAnimator::CopyRange(const IValueAnimator* src) {
  if (!src->IsClass(L"PropertyAnimator")) return;
  auto* s = static_cast<const SPropertyAnimator*>(src);
  m_target = s->m_target;
  ClearHolders();
  for (IPropertyValuesHolder* h : s->m_holders) {
    SPropertyValuesHolder* copy = new SPropertyValuesHolder();
    copy->CopyFrom(h);
    SetPropertyValuesHolder(copy);
    // SetPropertyValuesHolder took its own reference, so the local one is dropped.
    copy->Release();
  }
}

void SPropertyAnimator::onEvaluateValue(float fraction) {
  if (!m_target) return;
  // Holders may not change while a frame applies them.
  std::vector<IPropertyValuesHolder*> holders = m_holders;
  // Because the loop works on a copy, a holder added or replaced during the frame takes effect
  // from the next frame.
  for (IPropertyValuesHolder* h : holders) h->AddRef();
  for (IPropertyValuesHolder* h : holders) {
    // Read again for each, and held while it moves: a move may reach script that sets another
    // target, or none.
    SAutoRefPtr<IWindow> target = m_target;
    // A target cleared mid-frame stops the remaining holders.
    if (!target) break;
    Apply(target, h, fraction);
  }
  for (IPropertyValuesHolder* h : holders) h->Release();
}

// The current rectangle is read on each call, so a holder changes only its own property and keeps
// the rest.
void SPropertyAnimator::Apply(IWindow* target, IPropertyValuesHolder* h, float fraction) {
  const wchar_t* name = h->GetPropertyName();
  if (!name) return;
  std::wstring prop = name;
  RECT rc{};
  target->GetWindowRect(&rc);
  long v = 0;
  unsigned char buf[SPropertyValuesHolder::kMaxValueSize] = {};
  // Example: rc (10,20,110,70) with "left" at 50 gives left 50 and right 150, keeping the width of
  // 100; "width" at -5 sets right to left, a width of 0.
  if (prop == L"left" || prop == L"top" || prop == L"width" || prop == L"height") {
    if (!ReadNumber(h, fraction, &v)) return;
    LONG w = Coord(rc.right - (long)rc.left), ht = Coord(rc.bottom - (long)rc.top);
    rc.left = Coord(rc.left), rc.top = Coord(rc.top);
    if (prop == L"left") rc.left = (LONG)v, rc.right = rc.left + w;
    if (prop == L"top") rc.top = (LONG)v, rc.bottom = rc.top + ht;
    if (prop == L"width") rc.right = rc.left + (LONG)(v < 0 ? 0 : v);
    if (prop == L"height") rc.bottom = rc.top + (LONG)(v < 0 ? 0 : v);
    target->Move(&rc);
  } else if (prop == L"alpha") {
    if (!ReadNumber(h, fraction, &v)) return;
    target->SetAlpha((BYTE)(v < 0 ? 0 : v > 255 ? 255 : v));
  } else if (prop == L"pos" && h->GetValueType() == PT_POINT && h->GetAnimatedValue(fraction, buf)) {
    POINT pt;
    memcpy(&pt, buf, sizeof pt);
    // Moves to the point and keeps the current width and height.
    target->Move2(Coord(pt.x), Coord(pt.y), Coord(rc.right - (long)rc.left), Coord(rc.bottom - (long)rc.top));
  } else if (prop == L"size" && h->GetValueType() == PT_SIZE && h->GetAnimatedValue(fraction, buf)) {
    SIZE sz;
    memcpy(&sz, buf, sizeof sz);
    // Keeps the current top-left corner; negative sizes become 0.
    target->Move2(Coord(rc.left), Coord(rc.top), sz.cx < 0 ? 0 : Coord(sz.cx), sz.cy < 0 ? 0 : Coord(sz.cy));
  } else if (prop == L"rect" && h->GetValueType() == PT_RECT && h->GetAnimatedValue(fraction, buf)) {
    memcpy(&rc, buf, sizeof rc);
    rc = RECT{Coord(rc.left), Coord(rc.top), Coord(rc.right), Coord(rc.bottom)};
    target->Move(&rc);
  }
}

}  // namespace KUVO
