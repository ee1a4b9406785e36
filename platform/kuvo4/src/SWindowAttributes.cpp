// A layout element's attributes read into a window (InitFromXml): kept apart from the rest of
// the window's code, whose inlining it would otherwise crowd.
#include <cstdint>
#include <cstring>

#include "SWindowOwn.h"
#include "kuvo4/SWindow.h"

namespace KUVO {

namespace {
// The owner of the numbers (SAttrName::Known) that windows give a walk's attribute names.
const char kAttrNameTags = 0;

// One to eight plain digits, the whole ASCII text of `size` bytes (of which sixteen are readable,
// as the layout walk hands it), read at once as detail::ParseId reads them; false for any other
// text, which ParseId reads.
#ifdef __SANITIZE_ADDRESS__
__attribute__((no_sanitize_address))
#endif
inline bool ReadAsciiDigits(const char* text, size_t size, int* value) {
  if (size - 1 >= 8) return false;
  uint64_t x;
  std::memcpy(&x, text, sizeof x);
  x -= 0x3030303030303030ull;  // a byte past the text may borrow only from those after it
  const uint64_t inText = ~uint64_t(0) >> (64 - 8 * size);
  if (((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull & inText) return false;  // not a digit
  x <<= 8 * (8 - size);  // the digits last, zeros before them, the first digit the highest
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
  x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
  *value = (int)x;
  return true;
}

// SWindow's SetAttribute with a short ASCII value widened, as the walk hands it.
void SetWidened(SWindow* wnd, const SXmlAttrBatch::Text& attr) {
  wchar_t wide[SXmlAttrBatch::kShortValue];
  detail::WidenShortAscii(wide, attr.ascii, attr.valueSize);
  wnd->SWindow::SetAttribute(attr.name, attr.nameSize, wide, attr.valueSize, TRUE);
}
}  // namespace

// Kept out of InitFromXml, so the walk's batch of texts is not in the frame of every window
// that is being made further down the layout.
__attribute__((noinline)) void SWindow::SetAttributesFrom(const SXmlScopedNode& node) {
  if (!internal::KeepsOwn<&SWindow::SetAttribute>(this)) {
    node.ForEachAttributeSized([this](const wchar_t* name, size_t nameSize, const wchar_t* value, size_t valueSize) {
      SetAttribute(name, nameSize, value, valueSize, TRUE);
    });
    return;
  }
  // SetAttribute is SWindow's own: short ASCII values go straight to the store, the rest through it.
  node.ForEachAttributeNarrow([this](const SXmlAttrBatch::Text& attr) {
    if (attr.ascii && !m_attrHandler) {
      SetAsciiAttribute(attr);
    } else if (attr.ascii) {
      SetWidened(this, attr);
    } else {
      SWindow::SetAttribute(attr.name, attr.nameSize, attr.value, attr.valueSize, TRUE);
    }
  });
}

__attribute__((always_inline)) inline void SWindow::SetAsciiAttribute(const SXmlAttrBatch::Text& attr) {
  // The walk keeps a number with each name it keeps: the name is told once per walk.
  SXmlNameTag* tag = attr.tag;
  if (tag->owner != &kAttrNameTags) {
    tag->owner = &kAttrNameTags;
    tag->value = attr.nameSize ? SAttrName::Of(attr.name, attr.nameSize) : SAttrName::kOther;
  }
  // As SetAttributeAs with no attribute handler: the value is acted on as kept. Other names, the
  // empty one among them, go through SetAttribute.
  switch (tag->value) {
    case SAttrName::kId: {
      const SObjectAttr* kept = m_attrs.SetAscii(SAttrName::kId, attr.name, attr.nameSize, attr.ascii, attr.valueSize);
      int id;
      m_nID = ReadAsciiDigits(attr.ascii, attr.valueSize, &id) ? id : detail::ParseId(kept->value.c_str(), kept->value.size());
      return;
    }
    case SAttrName::kName: {
      const SObjectAttr* kept =
          m_attrs.SetAscii(SAttrName::kName, attr.name, attr.nameSize, attr.ascii, attr.valueSize);
      m_bNamed = true;
      m_nameEntry = (uint32_t)(kept - m_attrs.begin());
      m_bNameA = false;
      return;
    }
    case SAttrName::kPos: {
      const SObjectAttr* kept = m_attrs.SetAscii(SAttrName::kPos, attr.name, attr.nameSize, attr.ascii, attr.valueSize);
      SetAsciiPos(attr.ascii, kept->value.c_str());
      return;
    }
    case SAttrName::kText: {
      if (m_bTextKept) KeepOwnText();
      const SObjectAttr* kept =
          m_attrs.SetAscii(SAttrName::kText, attr.name, attr.nameSize, attr.ascii, attr.valueSize);
      m_textEntry = (uint32_t)(kept - m_attrs.begin());
      // virtual: an edit control keeps its own text. SWindow's own, handed the kept text, refers to it.
      if (internal::KeepsOwn<&SWindow::SetWindowText>(this))
        m_bTextKept = true;
      else
        SetWindowText(kept->value.c_str());
      return;
    }
    default:
      SetWidened(this, attr);
      return;
  }
}

}  // namespace KUVO
