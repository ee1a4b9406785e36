// The skin object: a skin's definition kept as state; draws are recorded, not made.
#include "kuvo4/SSkinObj.h"

#include <algorithm>
#include <cwchar>

#include "Geometry.h"
#include "kuvo4/SApplication.h"
#include "kuvo4/SSkinPool.h"

namespace KUVO {

namespace {

constexpr int kMaxStates = 1024;
constexpr int kMaxExtent = 1 << 20;  // sizes and margins beyond this are taken as this
constexpr int kMinScale = 1;
// Scale returns null outside this range; the constructor clamps into it.
constexpr int kMaxScale = 1000;

// The clamp works in long before narrowing, so a huge wcstol result becomes hi instead of
// wrapping.
int ClampInt(long v, int lo, int hi) { return (int)std::max<long>(lo, std::min<long>(hi, v)); }

// "l,t,r,b", "h,v" or one value for all four sides.
tagRECT ParseMargin(const wchar_t* text) {
  // Worked traces: "4" gives 4,4,4,4; "1,2" gives 1,2,1,2; "1,2,3" gives 1,2,3,0. Parsing stops at
  // the first non-number, and negative values become 0.
  long v[4] = {0, 0, 0, 0};
  int n = 0;
  const wchar_t* p = text;
  while (n < 4 && p && *p) {
    wchar_t* end = nullptr;
    long x = wcstol(p, &end, 10);
    if (end == p) break;
    v[n++] = x;
    p = end;
    while (*p == L',' || *p == L' ') ++p;
  }
  if (n == 1) v[1] = v[2] = v[3] = v[0];
  if (n == 2) {
    v[2] = v[0];
    v[3] = v[1];
  }
  return tagRECT{ClampInt(v[0], 0, kMaxExtent), ClampInt(v[1], 0, kMaxExtent), ClampInt(v[2], 0, kMaxExtent),
                 ClampInt(v[3], 0, kMaxExtent)};
}

// A null or non-numeric text gives 0.
long ParseLong(const wchar_t* text) { return text ? wcstol(text, nullptr, 10) : 0; }

}  // namespace

SSkinObj::SSkinObj(const wchar_t* pszClass, int nScale)
    : m_class(pszClass && *pszClass ? pszClass : L"skin"),
      m_nScale(ClampInt(nScale, kMinScale, kMaxScale)),
      m_nStates(1),
      m_given{-1, -1},
      m_image{0, 0},
      m_margin{0, 0, 0, 0},
      m_byAlpha(255),
      m_bVertical(FALSE),
      m_crColorize(0) {}

SSkinObj::~SSkinObj() {}

BOOL SSkinObj::IsClass(const wchar_t* lpszName) const {
  return lpszName && (m_class == lpszName || wcscmp(lpszName, L"skin") == 0);
}

int SSkinObj::SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) {
  if (!pszAttr || !*pszAttr) return 0;
  std::wstring name = pszAttr;
  const wchar_t* value = pszValue ? pszValue : L"";
  // The checks are not chained with else. Every attribute, known or not, is also handed to the
  // base's SetAttributeW, whose result is returned.
  if (name == L"states") m_nStates = ClampInt(ParseLong(value), 1, kMaxStates);
  if (name == L"width") m_given.cx = ClampInt(ParseLong(value), 0, kMaxExtent);
  if (name == L"height") m_given.cy = ClampInt(ParseLong(value), 0, kMaxExtent);
  if (name == L"margin") m_margin = ParseMargin(value);
  if (name == L"alpha") m_byAlpha = (BYTE)ClampInt(ParseLong(value), 0, 255);
  if (name == L"vertical") m_bVertical = ParseLong(value) != 0;
  if (name == L"src") m_image = ImageSize(value);
  return TObjRefImpl<TObjectImpl<ISkinObj>>::SetAttributeW(pszAttr, pszValue, bLoading);
}

tagSIZE SSkinObj::ImageSize(const wchar_t* src) {
  tagSIZE size = {0, 0};
  SApplication* app = SApplication::getSingletonPtr();
  // Only a value containing ':' is loaded through the application; any other leaves the size 0,0.
  if (!app || !src || !wcschr(src, L':')) return size;
  IBitmapS* bmp = app->LoadImage(detail::ToUtf8(src).c_str());
  if (!bmp) return size;
  size.cx = ClampInt(bmp->Width(), 0, kMaxExtent);
  size.cy = ClampInt(bmp->Height(), 0, kMaxExtent);
  bmp->Release();
  return size;
}

int SSkinObj::Scaled(int v) const { return KUVO::Scaled(v, m_nScale); }

tagSIZE SSkinObj::GetSkinSize() const {
  // Example: a 300x40 image with 3 states gives 100x40 when horizontal; a 40x300 vertical image
  // gives 40x100. A given width or height overrides its side. m_nStates is at least 1, so there is
  // no division by zero.
  int cx = m_given.cx >= 0 ? m_given.cx : (m_bVertical ? m_image.cx : m_image.cx / m_nStates);
  int cy = m_given.cy >= 0 ? m_given.cy : (m_bVertical ? m_image.cy / m_nStates : m_image.cy);
  return tagSIZE{Scaled(cx), Scaled(cy)};
}

tagRECT SSkinObj::GetMargin() const {
  return tagRECT{Scaled(m_margin.left), Scaled(m_margin.top), Scaled(m_margin.right), Scaled(m_margin.bottom)};
}

void SSkinObj::Draw(const tagRECT* rcDraw, int index, BYTE alpha) const {
  // Out-of-range indexes are dropped without being counted.
  if (!rcDraw || index < 0 || index >= m_nStates) return;
  m_lastDraw.count++;
  m_lastDraw.index = index;
  m_lastDraw.alpha = alpha;
  m_lastDraw.rect = *rcDraw;
}

// A state past the skin's states draws the first (normal) one.
void SSkinObj::DrawByState2(IRenderTarget*, const tagRECT* rcDraw, UINT dwState, BYTE byAlpha) const {
  // Unlike DrawByIndex, whose bad index is dropped, an out-of-range state is drawn as state 0.
  Draw(rcDraw, dwState < (UINT)m_nStates ? (int)dwState : 0, byAlpha);
}

void SSkinObj::DrawByState(IRenderTarget* pRT, const tagRECT* rcDraw, UINT dwState) const {
  // The default alpha comes from the "alpha" attribute.
  DrawByState2(pRT, rcDraw, dwState, m_byAlpha);
}

void SSkinObj::DrawByIndex2(IRenderTarget*, const tagRECT* rcDraw, int iState, BYTE byAlpha) const {
  Draw(rcDraw, iState, byAlpha);
}

void SSkinObj::DrawByIndex(IRenderTarget* pRT, const tagRECT* rcDraw, int iState) const {
  DrawByIndex2(pRT, rcDraw, iState, m_byAlpha);
}

SSkinObj* SSkinObj::Clone(int nScale) const {
  SSkinObj* copy = new SSkinObj(m_class.c_str(), nScale);
  // The attributes as kept (the "src" image is not read again), then the state they gave.
  for (const auto& a : Attributes())
    copy->TObjRefImpl<TObjectImpl<ISkinObj>>::SetAttributeW(a.name.c_str(), a.value.c_str(), TRUE);
  copy->m_nStates = m_nStates;
  copy->m_given = m_given;
  copy->m_image = m_image;
  copy->m_margin = m_margin;
  copy->m_byAlpha = m_byAlpha;
  copy->m_bVertical = m_bVertical;
  copy->m_crColorize = m_crColorize;
  return copy;
}

ISkinObj* SSkinObj::Scale(int nScale) {
  if (nScale < kMinScale || nScale > kMaxScale) return nullptr;
  // A pooled skin gets an extra reference; a Clone result is new and is not put into the pool.
  if (ISkinObj* pooled = SSkinPool::GetSkin(GetName(), nScale)) {
    pooled->AddRef();
    return pooled;
  }
  return Clone(nScale);
}

}  // namespace KUVO
