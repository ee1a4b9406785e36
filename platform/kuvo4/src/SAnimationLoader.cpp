/*
 * Builds view animations and value animators from XML. LoadAnimation and LoadValueAnimator fetch a
 * raw resource of type "anim" or "animator" through the application's resource provider manager
 * and parse it. They then pass its first element to AnimationFromXml or ValueAnimatorFromXml,
 * which pick a class by tag name, recurse into <set> children and apply the element's attributes.
 * A thread-local depth counter makes sets nested too deep load empty instead of recursing further.
 * Each returned object carries a reference for the caller, and a set's children are released once
 * the set holds them.
 */
#include "kuvo4/SAnimationLoader.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "kuvo4/SAlphaAnimation.h"
#include "kuvo4/SAnimationSet.h"
#include "kuvo4/SAnimatorSet.h"
#include "kuvo4/SApplication.h"
#include "kuvo4/SPropertyAnimator.h"
#include "kuvo4/SPropertyValuesHolder.h"
#include "kuvo4/SRotateAnimation.h"
#include "kuvo4/SScaleAnimation.h"
#include "kuvo4/STranslateAnimation.h"
#include "kuvo4/STypedAnimators.h"

namespace KUVO {

namespace {

// Sets nest at most this deep: deeper ones load as empty sets.
constexpr int kMaxDepth = 32;
// Thread-local, so loads running on different threads do not share one nesting count.
thread_local int t_depth = 0;
// Counts one level per set while in scope and undoes it on every exit path. A top-level set is
// depth 1, so with kMaxDepth 32 the 33rd nested set gets no children.
struct DepthGuard {
  DepthGuard() { ++t_depth; }
  ~DepthGuard() { --t_depth; }
  bool ok() const { return t_depth <= kMaxDepth; }
};

// Resources of the animation layer are small; anything larger is no animation.
constexpr unsigned long kMaxResourceSize = 4u << 20;

// The id is "type:name" or a bare name. The type must equal defaultType, so for "anim" both
// "anim:fade" and "fade" load, while "animator:fade" gives null. An empty name, a zero size or a
// size over 4 MiB also gives null.
IXmlDoc* LoadDoc(const char* resId, const char* defaultType) {
  if (!resId || !*resId) return nullptr;
  SApplication* app = SApplication::getSingletonPtr();
  if (!app) return nullptr;
  std::string id = resId, type = defaultType, name = resId;
  size_t colon = id.find(':');
  if (colon != std::string::npos) {
    type = id.substr(0, colon);
    name = id.substr(colon + 1);
  }
  if (type != defaultType || name.empty()) return nullptr;
  IResProviderMgr* mgr = app->GetResProviderMgr();
  unsigned long size = mgr->GetRawBufferSize(type.c_str(), name.c_str());
  if (!size || size > kMaxResourceSize) return nullptr;
  std::string data(size, '\0');
  if (!mgr->GetRawBuffer(type.c_str(), name.c_str(), &data[0], size)) return nullptr;
  SXmlDoc* doc = new SXmlDoc();
  // On a parse failure the document is released, so the caller receives either a parsed document
  // it must release or null.
  if (!doc->LoadBuffer(data.data(), size)) {
    doc->Release();
    return nullptr;
  }
  return doc;
}

// The first element below the document.
IXmlNode* FirstElement(IXmlDoc* doc) {
  // Text and other unnamed nodes are skipped; null when the document has no named element.
  for (IXmlNode* n = doc->Root()->FirstChild(); n; n = n->NextSibling())
    if (n->Name() && *n->Name()) return n;
  return nullptr;
}

const wchar_t* Attr(IXmlNode* node, const wchar_t* name) {
  IXmlAttr* a = node->Attribute(name, TRUE);
  return a ? a->Value() : nullptr;
}

// Up to `max` numbers separated by commas; how many were read.
int Numbers(const wchar_t* text, double* out, int max) {
  // Example: "10, 20 ,x" reads 10 and 20, then stops because "x" is no number. Spaces before a
  // comma are skipped, and wcstod skips those after it. A non-finite value ends the list without
  // being stored.
  if (!text) return 0;
  int n = 0;
  const wchar_t* p = text;
  while (n < max) {
    wchar_t* end = nullptr;
    double v = wcstod(p, &end);
    if (end == p || !std::isfinite(v)) break;
    out[n++] = v;
    p = end;
    while (*p == L' ') ++p;
    if (*p != L',') break;
    ++p;
  }
  return n;
}

// Saturates to the 32-bit range and otherwise truncates toward zero.
LONG ToLong(double v) { return v > 2147483647.0 ? INT32_MAX : v < -2147483648.0 ? INT32_MIN : (LONG)v; }

// Fewer numbers than needed leave the output untouched and return false. Extra numbers are
// ignored, because Numbers stops at its maximum.
bool ParsePoint(const wchar_t* t, POINT* p) {
  double v[2];
  if (Numbers(t, v, 2) != 2) return false;
  *p = POINT{ToLong(v[0]), ToLong(v[1])};
  return true;
}
bool ParseSize(const wchar_t* t, SIZE* s) {
  double v[2];
  if (Numbers(t, v, 2) != 2) return false;
  *s = SIZE{ToLong(v[0]), ToLong(v[1])};
  return true;
}
bool ParseRect(const wchar_t* t, RECT* r) {
  double v[4];
  if (Numbers(t, v, 4) != 4) return false;
  *r = RECT{ToLong(v[0]), ToLong(v[1]), ToLong(v[2]), ToLong(v[3])};
  return true;
}

// Only attributes that are present change the animator; missing ones leave its current values. An
// unknown interpolator name changes nothing, and the reference from CreateByName is dropped once
// it has been handed over.
void ApplyTiming(IValueAnimator* a, IXmlNode* node) {
  if (const wchar_t* v = Attr(node, L"duration")) a->setDuration(wcstol(v, nullptr, 10));
  if (const wchar_t* v = Attr(node, L"startDelay")) a->setStartDelay(wcstol(v, nullptr, 10));
  if (const wchar_t* v = Attr(node, L"repeatCount")) a->setRepeatCount((int)wcstol(v, nullptr, 10));
  if (const wchar_t* v = Attr(node, L"repeatMode"))
    a->setRepeatMode(wcscasecmp(v, L"reverse") == 0 ? RepeatMode_Reverse : RepeatMode_Restart);
  if (const wchar_t* v = Attr(node, L"interpolator")) {
    if (SInterpolator* i = SInterpolator::CreateByName(v)) {
      a->setInterpolator(i);
      i->Release();
    }
  }
  if (const wchar_t* v = Attr(node, L"name")) a->SetName(v);
  if (const wchar_t* v = Attr(node, L"id")) a->SetID((int)wcstol(v, nullptr, 10));
}

// Values separated by ';' in the text form of the holder's type.
SPropertyValuesHolder* HolderFromXml(IXmlNode* node) {
  // Empty pieces are dropped, so "1;;2;" yields two values. The type defaults to int. A piece that
  // fails to parse gives 0 for int and float, and a zero value for color, point, size and rect,
  // whose vectors start zeroed.
  SPropertyValuesHolder* h = new SPropertyValuesHolder(Attr(node, L"name"));
  std::wstring type = Attr(node, L"type") ? Attr(node, L"type") : L"int";
  std::vector<std::wstring> parts;
  std::wstring all = Attr(node, L"values") ? Attr(node, L"values") : L"";
  for (size_t b = 0; b <= all.size();) {
    size_t e = all.find(L';', b);
    if (e == std::wstring::npos) e = all.size();
    if (e > b) parts.push_back(all.substr(b, e - b));
    b = e + 1;
  }
  int n = (int)parts.size();
  if (type == L"float") {
    std::vector<float> v;
    for (auto& p : parts) v.push_back(wcstof(p.c_str(), nullptr));
    h->SetFloatValues(v.data(), n);
  } else if (type == L"byte") {
    std::vector<BYTE> v;
    for (auto& p : parts) v.push_back((BYTE)wcstol(p.c_str(), nullptr, 10));
    h->SetByteValues(v.data(), n);
  } else if (type == L"color") {
    std::vector<unsigned> v(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) SAnimationLoader::ParseColor(parts[i].c_str(), &v[i]);
    h->SetColorRefValues(v.data(), n);
  } else if (type == L"point") {
    std::vector<POINT> v(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) ParsePoint(parts[i].c_str(), &v[i]);
    h->SetPointValues(v.data(), n);
  } else if (type == L"size") {
    std::vector<SIZE> v(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) ParseSize(parts[i].c_str(), &v[i]);
    h->SetSizeValues(v.data(), n);
  } else if (type == L"rect") {
    std::vector<RECT> v(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) ParseRect(parts[i].c_str(), &v[i]);
    h->SetRectValues(v.data(), n);
  } else {
    std::vector<int> v;
    for (auto& p : parts) v.push_back((int)wcstol(p.c_str(), nullptr, 10));
    h->SetIntValues(v.data(), n);
  }
  return h;
}

// from and to change only when their attribute parses; otherwise the class's own initial values
// stay. The current value starts at from.
template <class A, class V, class Parse>
IValueAnimator* Typed(IXmlNode* node, Parse parse) {
  A* a = new A();
  V from{}, to{};
  if (parse(Attr(node, L"from"), &from)) a->m_from = from;
  if (parse(Attr(node, L"to"), &to)) a->m_to = to;
  a->m_value = a->m_from;
  return a;
}

}  // namespace

// Accepts only "#" followed by exactly 6 or 8 hex digits. Red goes into the low byte and alpha
// into the high byte, and 6 digits mean full alpha: "#112233" gives 0xFF332211.
bool SAnimationLoader::ParseColor(const wchar_t* text, unsigned* out) {
  if (!text || text[0] != L'#') return false;
  size_t len = wcslen(text + 1);
  if (len != 6 && len != 8) return false;
  for (size_t i = 1; i <= len; ++i)
    if (!iswxdigit(text[i])) return false;
  unsigned long v = wcstoul(text + 1, nullptr, 16);
  unsigned r, g, b, a;
  if (len == 8) {
    r = (v >> 24) & 0xff, g = (v >> 16) & 0xff, b = (v >> 8) & 0xff, a = v & 0xff;
  } else {
    r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff, a = 0xff;
  }
  *out = r | (g << 8) | (b << 16) | (a << 24);
  return true;
}

IValueAnimator* SAnimationLoader::ValueAnimatorFromXml(IXmlNode* node) {
  if (!node || !node->Name()) return nullptr;
  std::wstring tag = node->Name();
  IValueAnimator* made = nullptr;
  if (tag == L"IntAnimator") {
    made = Typed<SIntAnimator, int>(node, [](const wchar_t* t, int* v) {
      double d[1];
      if (Numbers(t, d, 1) != 1) return false;
      *v = ToLong(d[0]);
      return true;
    });
  } else if (tag == L"FloatAnimator") {
    made = Typed<SFloatAnimator, float>(node, [](const wchar_t* t, float* v) {
      double d[1];
      if (Numbers(t, d, 1) != 1) return false;
      *v = (float)d[0];
      return true;
    });
  } else if (tag == L"PointAnimator") {
    made = Typed<SPointAnimator, POINT>(node, ParsePoint);
  } else if (tag == L"SizeAnimator") {
    made = Typed<SSizeAnimator, SIZE>(node, ParseSize);
  } else if (tag == L"RectAnimator") {
    made = Typed<SRectAnimator, RECT>(node, ParseRect);
  } else if (tag == L"ColorAnimator") {
    // A missing or malformed from or to stays 0.
    SColorAnimator* c = new SColorAnimator();
    unsigned from = 0, to = 0;
    ParseColor(Attr(node, L"from"), &from);
    ParseColor(Attr(node, L"to"), &to);
    c->SetRange(from, to);
    c->m_value = from;
    made = c;
  } else if (tag == L"PropertyAnimator") {
    SPropertyAnimator* p = new SPropertyAnimator(nullptr);
    // Only <holder> children count. Weights split on ';', but unlike values an empty middle piece
    // becomes weight 0: "0.5;;1" gives 0.5, 0 and 1.
    for (IXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
      if (!c->Name() || wcscmp(c->Name(), L"holder") != 0) continue;
      SPropertyValuesHolder* h = HolderFromXml(c);
      if (const wchar_t* w = Attr(c, L"weights")) {
        std::vector<float> ws;
        std::wstring all = w;
        for (size_t b = 0; b < all.size();) {
          size_t e = all.find(L';', b);
          if (e == std::wstring::npos) e = all.size();
          ws.push_back(wcstof(all.substr(b, e - b).c_str(), nullptr));
          b = e + 1;
        }
        h->SetKeyFrameWeights(ws.data(), (int)ws.size());
      }
      p->SetPropertyValuesHolder(h);
      // The reference from new is dropped once the holder has been given to the animator.
      h->Release();
    }
    made = p;
  } else if (tag == L"set") {
    SAnimatorSet* s = new SAnimatorSet();
    DepthGuard depth;
    const wchar_t* ordering = Attr(node, L"ordering");
    // Only a case-insensitive "sequentially" changes the play mode; any other value keeps the
    // set's default.
    if (ordering && wcscasecmp(ordering, L"sequentially") == 0) s->SetPlayMode(PLAY_SEQUENTIALLY);
    // The guard spans the recursive child loads, so each nested set sees the deeper count.
    // Children with unknown tags give null and are skipped.
    for (IXmlNode* c = depth.ok() ? node->FirstChild() : nullptr; c; c = c->NextSibling()) {
      IValueAnimator* child = ValueAnimatorFromXml(c);
      if (!child) continue;
      s->AddAnimator(child);
      child->Release();
    }
    made = s;
  }
  // A set without a duration also gets no repeatCount, repeatMode, interpolator, name or id from
  // its attributes, only startDelay.
  if (made) {
    // A set passes its duration on to its members; only one given explicitly counts.
    if (tag != L"set" || Attr(node, L"duration"))
      ApplyTiming(made, node);
    else if (const wchar_t* v = Attr(node, L"startDelay"))
      made->setStartDelay(wcstol(v, nullptr, 10));
  }
  return made;
}

// An unknown or missing tag gives null. For a set, the children are added before InitFromXml reads
// the set's own attributes.
IAnimation* SAnimationLoader::AnimationFromXml(IXmlNode* node) {
  if (!node || !node->Name()) return nullptr;
  std::wstring tag = node->Name();
  SAnimation* made = nullptr;
  if (tag == L"alpha")
    made = new SAlphaAnimation();
  else if (tag == L"scale")
    made = new SScaleAnimation();
  else if (tag == L"rotate")
    made = new SRotateAnimation();
  else if (tag == L"translate")
    made = new STranslateAnimation();
  else if (tag == L"set")
    made = new SAnimationSet();
  if (!made) return nullptr;
  if (tag == L"set") {
    DepthGuard depth;
    // Past the depth limit the set is still returned, only without children.
    for (IXmlNode* c = depth.ok() ? node->FirstChild() : nullptr; c; c = c->NextSibling()) {
      IAnimation* child = AnimationFromXml(c);
      if (!child) continue;
      static_cast<SAnimationSet*>(made)->AddAnimation(child);
      child->Release();
    }
  }
  made->InitFromXml(node);
  return made;
}

// Null when the resource is missing, of another type or unparsable, or when its first element is
// no known animator; the document is released in every case after a successful load.
IValueAnimator* SAnimationLoader::LoadValueAnimator(const char* resId) {
  IXmlDoc* doc = LoadDoc(resId, "animator");
  if (!doc) return nullptr;
  IValueAnimator* a = ValueAnimatorFromXml(FirstElement(doc));
  doc->Release();
  return a;
}

// The same flow as LoadValueAnimator, for resources of type "anim".
IAnimation* SAnimationLoader::LoadAnimation(const char* resId) {
  IXmlDoc* doc = LoadDoc(resId, "anim");
  if (!doc) return nullptr;
  IAnimation* a = AnimationFromXml(FirstElement(doc));
  doc->Release();
  return a;
}

}  // namespace KUVO
