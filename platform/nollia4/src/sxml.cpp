#include "nollia4/sxml.h"

#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <wctype.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <deque>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace KUVO {

namespace {

const unsigned kParseMask = 0x3FFF;  // the parse flags the parser knows
const unsigned kFormatMask = 0x3FF;  // the save flags the writer knows

pugi::xml_encoding ToPugi(int enc) {
  return (enc >= enc_auto && enc <= enc_latin1) ? static_cast<pugi::xml_encoding>(enc) : pugi::encoding_auto;
}

std::string Utf8(const wchar_t* s) { return s ? pugi::as_utf8(s) : std::string(); }

wchar_t FoldCase(wchar_t c) {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
  return loc ? (wchar_t)towlower_l((wint_t)c, loc) : (wchar_t)towlower((wint_t)c);
}

// Matches item names against a wide name, exactly or ignoring case.
class NameMatch {
 public:
  NameMatch(const wchar_t* name, bool caseSensitive) : m_valid(name != nullptr), m_cs(caseSensitive) {
    if (!name) return;
    if (m_cs)
      m_utf8 = pugi::as_utf8(name);
    else
      for (const wchar_t* p = name; *p; p++) m_fold += FoldCase(*p);
  }
  bool valid() const { return m_valid; }
  bool operator()(const char* itemName) const {
    if (!m_valid) return false;
    if (m_cs) return m_utf8 == itemName;
    std::wstring w = pugi::as_wide(itemName);
    if (w.size() != m_fold.size()) return false;
    for (size_t i = 0; i < w.size(); i++)
      if (FoldCase(w[i]) != m_fold[i]) return false;
    return true;
  }

 private:
  bool m_valid, m_cs;
  std::string m_utf8;
  std::wstring m_fold;
};

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

pugi::xml_node N(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
pugi::xml_attribute A(void* p) { return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(p)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
class SXmlDocData {
 public:
  pugi::xml_document doc;
  _XmlParseResult result;

  SXmlDocData() { result.status = xml_status_ok; }
  // Values may outlive the document: their links are cut first, then the kept objects go.
  ~SXmlDocData() { DetachAll(); }

  const wchar_t* NameOf(const void* key, const char* utf8) { return Cached(m_items[key].name, utf8); }
  const wchar_t* ValueOf(const void* key, const char* utf8) { return Cached(m_items[key].value, utf8); }
  const wchar_t* TextOf(const void* key, const char* utf8) { return Cached(m_items[key].text, utf8); }

  int SetUserData(const void* key, int data) {
    m_items[key].userData = data;
    return TRUE;
  }
  int GetUserData(const void* key) const {
    auto it = m_items.find(key);
    return it == m_items.end() ? 0 : it->second.userData;
  }

  // The shared link for an item (one per item while it is in the tree), with a reference taken.
  SXmlItemCell* CellFor(void* item) { return item ? CellOf(item, m_items[item]) : nullptr; }
  // A scoped node's cell is not shared: its copies take the item's ordinary link.
  static SXmlItemCell* Share(SXmlItemCell* cell) {
    if (cell && cell->scoped) return cell->doc ? cell->doc->CellFor(cell->item) : nullptr;
    if (cell) cell->refs++;
    return cell;
  }
  static void Drop(SXmlItemCell* cell) {
    if (!cell || cell->scoped || --cell->refs) return;
    if (cell->doc) {
      auto it = cell->doc->m_items.find(cell->item);
      if (it != cell->doc->m_items.end()) it->second.cell = nullptr;
    }
    delete cell;
  }

  // The document's own object for a node or attribute: one per item, kept until the document goes
  // (in blocks, so walking a large document does not allocate per item).
  // The item's record is looked up once for both the object and its link.
  IXmlNode* Wrap(pugi::xml_node n) {
    if (!n) return nullptr;
    Item& rec = m_items[n.internal_object()];
    if (!rec.node) {
      m_nodes.emplace_back();
      m_nodes.back().m_cell = CellOf(n.internal_object(), rec);
      rec.node = &m_nodes.back();
    }
    return rec.node;
  }
  IXmlAttr* Wrap(pugi::xml_attribute a) {
    if (!a) return nullptr;
    Item& rec = m_items[a.internal_object()];
    if (!rec.attr) {
      m_attrs.emplace_back();
      m_attrs.back().m_cell = CellOf(a.internal_object(), rec);
      rec.attr = &m_attrs.back();
    }
    return rec.attr;
  }

  // Drops everything kept for an item that is about to leave the tree. Its values and document
  // objects turn into empty items instead of pointing at freed memory.
  void ForgetAttr(pugi::xml_attribute a) { Forget(a.internal_object()); }
  void ForgetNodeOnly(pugi::xml_node n) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) ForgetAttr(a);
    Forget(n.internal_object());
  }
  // The whole subtree, without recursion (documents may nest deeply).
  void ForgetTree(pugi::xml_node top) {
    if (!top) return;
    pugi::xml_node n = top;
    for (;;) {
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
      for (;;) {
        pugi::xml_node next = (n == top) ? pugi::xml_node() : n.next_sibling();
        pugi::xml_node parent = n.parent();
        ForgetNodeOnly(n);
        if (n == top) return;
        if (next) {
          n = next;
          break;
        }
        n = parent;
        if (n == top) {
          ForgetNodeOnly(n);
          return;
        }
      }
    }
  }
  void ForgetAll() {
    DetachAll();
    m_items.clear();
    // No item is left, so no text handed out is still owed.
    m_textBlocks.clear();
    m_blockEnd = nullptr;
    m_blockFree = 0;
  }

  void SetResult(const pugi::xml_parse_result& r) {
    result.status = static_cast<_XmlStatus>(r.status);
    result.offset = r.offset;
    result.encoding = static_cast<_XmlEncoding>(r.encoding);
  }

 private:
  // A wide copy of an item's text, in the document's text blocks.
  struct WideText {
    wchar_t* chars = nullptr;
    size_t size = 0, capacity = 0;
  };
  // What the document keeps for one item while it is in the tree.
  struct Item {
    SXmlItemCell* cell = nullptr;  // the values' link, while any value holds it
    SXmlNode* node = nullptr;      // the document's own object, once asked for
    SXmlAttr* attr = nullptr;
    WideText name, value, text;
    int userData = 0;
  };
  // The link kept in `rec`, the record of `item`, with a reference taken.
  SXmlItemCell* CellOf(void* item, Item& rec) {
    if (!rec.cell) rec.cell = new SXmlItemCell{item, this, 0};
    rec.cell->refs++;
    return rec.cell;
  }

  static bool IsAscii(const char* s, size_t* size) {
    const char* p = s;
    unsigned char bits = 0;
    for (; *p; p++) bits |= static_cast<unsigned char>(*p);
    *size = p - s;
    return bits < 0x80;
  }

  // The text is compared on every call and the kept copy rewritten only when the text changed,
  // so a pointer handed out stays valid as long as the item's text does.
  const wchar_t* Cached(WideText& t, const char* utf8) {
    if (!utf8) utf8 = "";
    size_t size = 0;
    if (IsAscii(utf8, &size)) {
      if (t.chars && t.size == size &&
          std::equal(utf8, utf8 + size, t.chars, [](char c, wchar_t w) { return (wchar_t)(unsigned char)c == w; }))
        return t.chars;
      if (!t.chars && size == 0) return L"";
      wchar_t* out = Reserve(t, size);
      for (size_t i = 0; i < size; i++) out[i] = (unsigned char)utf8[i];
      out[size] = 0;
      return out;
    }
    std::wstring w = pugi::as_wide(utf8);
    if (t.chars && t.size == w.size() && std::wmemcmp(t.chars, w.data(), w.size()) == 0) return t.chars;
    if (!t.chars && w.empty()) return L"";
    wchar_t* out = Reserve(t, w.size());
    std::wmemcpy(out, w.c_str(), w.size() + 1);
    return out;
  }
  // Room for a text of `size` characters: in place when it fits, else a new, larger slot.
  wchar_t* Reserve(WideText& t, size_t size) {
    if (!t.chars || size > t.capacity) {
      size_t capacity = std::max(size, t.capacity * 2);
      t.chars = AllocText(capacity + 1);
      t.capacity = capacity;
    }
    t.size = size;
    return t.chars;
  }
  wchar_t* AllocText(size_t count) {
    const size_t kBlock = 4096;
    if (count > m_blockFree) {
      size_t block = std::max(count, kBlock);
      m_textBlocks.emplace_back(new wchar_t[block]);
      m_blockEnd = m_textBlocks.back().get() + block;
      m_blockFree = block;
    }
    wchar_t* p = m_blockEnd - m_blockFree;
    m_blockFree -= count;
    return p;
  }

  void Forget(const void* key) {
    auto it = m_items.find(key);
    if (it == m_items.end()) return;
    if (SXmlItemCell* cell = it->second.cell) {
      cell->item = nullptr;
      cell->doc = nullptr;
    }
    m_items.erase(it);
  }
  void DetachAll() {
    for (auto& kv : m_items)
      if (SXmlItemCell* cell = kv.second.cell) {
        cell->item = nullptr;
        cell->doc = nullptr;
      }
  }

  std::unordered_map<const void*, Item> m_items;
  // Handed-out objects stay valid as long as the document; those of removed items answer empty.
  std::deque<SXmlNode> m_nodes;
  std::deque<SXmlAttr> m_attrs;
  std::vector<std::unique_ptr<wchar_t[]>> m_textBlocks;
  wchar_t* m_blockEnd = nullptr;
  size_t m_blockFree = 0;
};

const char* _XmlParseResult::description() const {
  pugi::xml_parse_result r;
  r.status = static_cast<pugi::xml_parse_status>(status);
  if (status < xml_status_ok || status > xml_status_no_document_element) return "Unknown error";
  return r.description();
}

// ---------------------------------------------------------------------------------------------
// SXmlAttr

SXmlAttr::SXmlAttr(void* attr, SXmlDocData* doc) : m_cell(doc ? doc->CellFor(attr) : nullptr) {}
SXmlAttr::SXmlAttr(const IXmlAttr* src) : m_cell(nullptr) {
  if (const SXmlAttr* s = dynamic_cast<const SXmlAttr*>(src)) m_cell = SXmlDocData::Share(s->m_cell);
}
SXmlAttr::SXmlAttr(const SXmlAttr& src) : m_cell(SXmlDocData::Share(src.m_cell)) {}
SXmlAttr& SXmlAttr::operator=(const SXmlAttr& src) {
  SXmlItemCell* c = SXmlDocData::Share(src.m_cell);
  SXmlDocData::Drop(m_cell);
  m_cell = c;
  return *this;
}
SXmlAttr& SXmlAttr::operator=(SXmlAttr&& src) noexcept {
  if (this != &src) {
    SXmlDocData::Drop(m_cell);
    m_cell = src.m_cell;
    src.m_cell = nullptr;
  }
  return *this;
}
SXmlAttr::~SXmlAttr() { SXmlDocData::Drop(m_cell); }

void* SXmlAttr::GetPrivPtr() const { return Item(); }
int SXmlAttr::IsEmpty() const { return Item() == nullptr; }

const wchar_t* SXmlAttr::Name() const {
  if (!Item()) return L"";
  return m_cell->doc->NameOf(Item(), A(Item()).name());
}

const wchar_t* SXmlAttr::Value() const {
  if (!Item()) return L"";
  return m_cell->doc->ValueOf(Item(), A(Item()).value());
}

int SXmlAttr::set_userdata(int data) { return Item() ? m_cell->doc->SetUserData(Item(), data) : FALSE; }
int SXmlAttr::get_userdata() const { return Item() ? m_cell->doc->GetUserData(Item()) : 0; }
int SXmlAttr::AsInt(int def) { return A(Item()).as_int(def); }
unsigned int SXmlAttr::AsUint(int def) { return A(Item()).as_uint(static_cast<unsigned int>(def)); }
float SXmlAttr::AsFloat(float def) { return A(Item()).as_float(def); }
double SXmlAttr::AsDouble(double def) { return A(Item()).as_double(def); }
int SXmlAttr::AsBool(int def) { return A(Item()).as_bool(def != 0) ? 1 : 0; }

int SXmlAttr::SetName(const wchar_t* name) {
  if (!Item() || !name) return FALSE;
  return A(Item()).set_name(Utf8(name).c_str()) ? TRUE : FALSE;
}

int SXmlAttr::SetValue(const wchar_t* value) {
  if (!Item() || !value) return FALSE;
  return A(Item()).set_value(Utf8(value).c_str()) ? TRUE : FALSE;
}

IXmlAttr* SXmlAttr::Next() { return Item() ? m_cell->doc->Wrap(A(Item()).next_attribute()) : nullptr; }
IXmlAttr* SXmlAttr::Prev() { return Item() ? m_cell->doc->Wrap(A(Item()).previous_attribute()) : nullptr; }

SXmlAttr SXmlAttr::next_attribute() const {
  return Item() ? SXmlAttr(A(Item()).next_attribute().internal_object(), m_cell->doc) : SXmlAttr();
}

SXmlAttr SXmlAttr::previous_attribute() const {
  return Item() ? SXmlAttr(A(Item()).previous_attribute().internal_object(), m_cell->doc) : SXmlAttr();
}

// ---------------------------------------------------------------------------------------------
// SXmlNode

namespace {
pugi::xml_node FindChild(pugi::xml_node n, const wchar_t* name, bool cs) {
  NameMatch match(name, cs);
  if (!n || !match.valid()) return pugi::xml_node();
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (match(c.name())) return c;
  return pugi::xml_node();
}
pugi::xml_node FindNext(pugi::xml_node n, const wchar_t* name, bool cs) {
  NameMatch match(name, cs);
  if (!n || !match.valid()) return pugi::xml_node();
  for (pugi::xml_node c = n.next_sibling(); c; c = c.next_sibling())
    if (match(c.name())) return c;
  return pugi::xml_node();
}
pugi::xml_node FindPrev(pugi::xml_node n, const wchar_t* name, bool cs) {
  NameMatch match(name, cs);
  if (!n || !match.valid()) return pugi::xml_node();
  for (pugi::xml_node c = n.previous_sibling(); c; c = c.previous_sibling())
    if (match(c.name())) return c;
  return pugi::xml_node();
}
pugi::xml_attribute FindAttr(pugi::xml_node n, const wchar_t* name, bool cs) {
  NameMatch match(name, cs);
  if (!n || !match.valid()) return pugi::xml_attribute();
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (match(a.name())) return a;
  return pugi::xml_attribute();
}
const SXmlNode* AsNode(const IXmlNode* p) { return dynamic_cast<const SXmlNode*>(p); }
const SXmlAttr* AsAttr(const IXmlAttr* p) { return dynamic_cast<const SXmlAttr*>(p); }
}  // namespace

SXmlNode::SXmlNode(void* node, SXmlDocData* doc) : m_cell(doc ? doc->CellFor(node) : nullptr) {}
SXmlNode::SXmlNode(const IXmlNode* src) : m_cell(nullptr) {
  if (const SXmlNode* s = AsNode(src)) m_cell = SXmlDocData::Share(s->m_cell);
}
SXmlNode::SXmlNode(const SXmlNode& src) : m_cell(SXmlDocData::Share(src.m_cell)) {}
SXmlNode& SXmlNode::operator=(const SXmlNode& src) {
  SXmlItemCell* c = SXmlDocData::Share(src.m_cell);
  SXmlDocData::Drop(m_cell);
  m_cell = c;
  return *this;
}
SXmlNode& SXmlNode::operator=(SXmlNode&& src) noexcept {
  if (this != &src) {
    SXmlDocData::Drop(m_cell);
    m_cell = src.m_cell;
    src.m_cell = nullptr;
  }
  return *this;
}
SXmlNode::~SXmlNode() { SXmlDocData::Drop(m_cell); }

void SXmlNode::ToString(IStringW* out) const {
  if (!out) return;
  if (!Item()) {
    out->Empty();
    return;
  }
  StringWriter w;
  N(Item()).print(w, "\t", pugi::format_default, pugi::encoding_utf8);
  out->Assign(pugi::as_wide(w.out).c_str());
}

void* SXmlNode::GetPrivPtr() const { return Item(); }
int SXmlNode::IsEmpty() const { return Item() == nullptr; }

const wchar_t* SXmlNode::Name() const { return Item() ? m_cell->doc->NameOf(Item(), N(Item()).name()) : L""; }
const wchar_t* SXmlNode::Value() const { return Item() ? m_cell->doc->ValueOf(Item(), N(Item()).value()) : L""; }
const wchar_t* SXmlNode::Text() const { return Item() ? m_cell->doc->TextOf(Item(), N(Item()).child_value()) : L""; }

int SXmlNode::set_userdata(int data) { return Item() ? m_cell->doc->SetUserData(Item(), data) : FALSE; }
int SXmlNode::get_userdata() const { return Item() ? m_cell->doc->GetUserData(Item()) : 0; }

IXmlNode* SXmlNode::AppendChild(const wchar_t* name) {
  if (!Item() || !name) return nullptr;
  return m_cell->doc->Wrap(N(Item()).append_child(Utf8(name).c_str()));
}

IXmlNode* SXmlNode::PrependChild(const wchar_t* name) {
  if (!Item() || !name) return nullptr;
  return m_cell->doc->Wrap(N(Item()).prepend_child(Utf8(name).c_str()));
}

IXmlNode* SXmlNode::AppendCopyNode(const IXmlNode* src) {
  const SXmlNode* s = AsNode(src);
  if (!Item() || !s || !s->Item()) return nullptr;
  return m_cell->doc->Wrap(N(Item()).append_copy(N(s->Item())));
}

IXmlNode* SXmlNode::PrependCopyNode(const IXmlNode* src) {
  const SXmlNode* s = AsNode(src);
  if (!Item() || !s || !s->Item()) return nullptr;
  return m_cell->doc->Wrap(N(Item()).prepend_copy(N(s->Item())));
}

IXmlAttr* SXmlNode::AppendAttribute(const wchar_t* name) {
  if (!Item() || !name) return nullptr;
  return m_cell->doc->Wrap(N(Item()).append_attribute(Utf8(name).c_str()));
}

IXmlAttr* SXmlNode::PrependAttribute(const wchar_t* name) {
  if (!Item() || !name) return nullptr;
  return m_cell->doc->Wrap(N(Item()).prepend_attribute(Utf8(name).c_str()));
}

IXmlAttr* SXmlNode::AppendCopyAttribute(const IXmlAttr* src) {
  const SXmlAttr* s = AsAttr(src);
  if (!Item() || !s || !s->Item()) return nullptr;
  return m_cell->doc->Wrap(N(Item()).append_copy(A(s->Item())));
}

IXmlAttr* SXmlNode::PrependCopyAttribute(const IXmlAttr* src) {
  const SXmlAttr* s = AsAttr(src);
  if (!Item() || !s || !s->Item()) return nullptr;
  return m_cell->doc->Wrap(N(Item()).prepend_copy(A(s->Item())));
}

int SXmlNode::RemoveAttribute(const wchar_t* name) {
  pugi::xml_attribute a = FindAttr(N(Item()), name, true);
  if (!a) return FALSE;
  m_cell->doc->ForgetAttr(a);
  return N(Item()).remove_attribute(a) ? TRUE : FALSE;
}

int SXmlNode::RemoveChild(const wchar_t* name) {
  pugi::xml_node c = FindChild(N(Item()), name, true);
  if (!c) return FALSE;
  m_cell->doc->ForgetTree(c);
  return N(Item()).remove_child(c) ? TRUE : FALSE;
}

int SXmlNode::RemoveAllChilden() {
  if (!Item()) return FALSE;
  pugi::xml_node n = N(Item());
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) m_cell->doc->ForgetTree(c);
  return n.remove_children() ? TRUE : FALSE;
}

IXmlNode* SXmlNode::Child(const wchar_t* name, BOOL cs) const {
  return Item() ? m_cell->doc->Wrap(FindChild(N(Item()), name, cs != FALSE)) : nullptr;
}
IXmlNode* SXmlNode::FirstChild() const { return Item() ? m_cell->doc->Wrap(N(Item()).first_child()) : nullptr; }
IXmlNode* SXmlNode::LastChild() const { return Item() ? m_cell->doc->Wrap(N(Item()).last_child()) : nullptr; }
IXmlNode* SXmlNode::NextSibling() const { return Item() ? m_cell->doc->Wrap(N(Item()).next_sibling()) : nullptr; }
IXmlNode* SXmlNode::NextSibling2(const wchar_t* name, BOOL cs) const {
  return Item() ? m_cell->doc->Wrap(FindNext(N(Item()), name, cs != FALSE)) : nullptr;
}
IXmlNode* SXmlNode::PrevSibling() const { return Item() ? m_cell->doc->Wrap(N(Item()).previous_sibling()) : nullptr; }
IXmlNode* SXmlNode::PrevSibling2(const wchar_t* name, BOOL cs) const {
  return Item() ? m_cell->doc->Wrap(FindPrev(N(Item()), name, cs != FALSE)) : nullptr;
}
IXmlNode* SXmlNode::Parent() const { return Item() ? m_cell->doc->Wrap(N(Item()).parent()) : nullptr; }
IXmlAttr* SXmlNode::Attribute(const wchar_t* name, BOOL cs) const {
  return Item() ? m_cell->doc->Wrap(FindAttr(N(Item()), name, cs != FALSE)) : nullptr;
}
IXmlAttr* SXmlNode::FirstAttribute() const { return Item() ? m_cell->doc->Wrap(N(Item()).first_attribute()) : nullptr; }
IXmlAttr* SXmlNode::LastAttribute() const { return Item() ? m_cell->doc->Wrap(N(Item()).last_attribute()) : nullptr; }

int SXmlNode::SetName(const wchar_t* name) {
  if (!Item() || !name) return FALSE;
  return N(Item()).set_name(Utf8(name).c_str()) ? TRUE : FALSE;
}

int SXmlNode::SetValue(const wchar_t* value) {
  if (!Item() || !value) return FALSE;
  return N(Item()).set_value(Utf8(value).c_str()) ? TRUE : FALSE;
}

int SXmlNode::SetText(const wchar_t* text) {
  if (!Item() || !text) return FALSE;
  return N(Item()).text().set(Utf8(text).c_str()) ? TRUE : FALSE;
}

SXmlAttr SXmlNode::attribute(const wchar_t* name, bool cs) const {
  return Item() ? SXmlAttr(FindAttr(N(Item()), name, cs).internal_object(), m_cell->doc) : SXmlAttr();
}
SXmlAttr SXmlNode::first_attribute() const {
  return Item() ? SXmlAttr(N(Item()).first_attribute().internal_object(), m_cell->doc) : SXmlAttr();
}
SXmlAttr SXmlNode::last_attribute() const {
  return Item() ? SXmlAttr(N(Item()).last_attribute().internal_object(), m_cell->doc) : SXmlAttr();
}
SXmlNode SXmlNode::child(const wchar_t* name, bool cs) const {
  return Item() ? SXmlNode(FindChild(N(Item()), name, cs).internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::first_child() const {
  return Item() ? SXmlNode(N(Item()).first_child().internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::last_child() const {
  return Item() ? SXmlNode(N(Item()).last_child().internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::next_sibling() const {
  return Item() ? SXmlNode(N(Item()).next_sibling().internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::next_sibling(const wchar_t* name, bool cs) const {
  return Item() ? SXmlNode(FindNext(N(Item()), name, cs).internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::previous_sibling() const {
  return Item() ? SXmlNode(N(Item()).previous_sibling().internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::previous_sibling(const wchar_t* name, bool cs) const {
  return Item() ? SXmlNode(FindPrev(N(Item()), name, cs).internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::parent() const {
  return Item() ? SXmlNode(N(Item()).parent().internal_object(), m_cell->doc) : SXmlNode();
}
SXmlNode SXmlNode::append_child(const wchar_t* name) { return SXmlNode(AppendChild(name)); }
SXmlAttr SXmlNode::append_attribute(const wchar_t* name) { return SXmlAttr(AppendAttribute(name)); }
bool SXmlNode::is_element() const { return Item() && N(Item()).type() == pugi::node_element; }

// ---------------------------------------------------------------------------------------------
// SXmlScopedNode

__thread const SXmlScopedNode* detail::t_innermostScopedNode = nullptr;

namespace {

// Widens `size` bytes of ASCII and the terminator into `out`; false (with `out` partly written)
// at the first byte that is not ASCII.
bool WidenAscii(const char* s, size_t size, wchar_t* out) {
  for (size_t i = 0; i < size; i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) return false;
    out[i] = c;
  }
  out[size] = 0;
  return true;
}

const size_t kNotShort = ~size_t(0);

#ifdef __SSE2__
// A short ASCII text widened sixteen bytes at a time into `out`, which has room for `room`
// characters (a multiple of 16); its length, or kNotShort when it is longer, not ASCII, or
// too near the end of a memory page. A block is read whole, also past the text's end (never
// past the page, so never into memory that is not there); the bytes after the end are ignored.
__attribute__((no_sanitize_address)) size_t WidenShort(const char* s, wchar_t* out, size_t room) {
  const __m128i zero = _mm_setzero_si128();
  for (size_t i = 0; i + 16 <= room; i += 16) {
    if ((reinterpret_cast<uintptr_t>(s + i) & 4095) > 4096 - 16) return kNotShort;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    const unsigned before = ends ? (ends & (0u - ends)) - 1 : 0xFFFFu;  // the bytes before the end
    if (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & before) return kNotShort;
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
    __m128i* to = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(to, _mm_unpacklo_epi16(lo, zero));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(lo, zero));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(hi, zero));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(hi, zero));
    if (ends) return i + static_cast<size_t>(__builtin_ctz(ends));  // its terminator came along
  }
  return kNotShort;
}

// The key of a name of up to 7 ASCII bytes: its bytes as one number (no two such names share
// one); 0 for any other name. Read as WidenShort reads.
__attribute__((no_sanitize_address)) uint64_t ShortNameKey(const char* s) {
  if ((reinterpret_cast<uintptr_t>(s) & 4095) > 4096 - 16) return 0;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  if (!(ends & 0xFE)) return 0;  // empty, or longer than 7
  const unsigned size = static_cast<unsigned>(__builtin_ctz(ends));
  if (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & ((1u << size) - 1)) return 0;  // not ASCII
  const uint64_t word = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
  return word & ((uint64_t(1) << (8 * size)) - 1);
}

// The length of a text shorter than sixteen bytes, all ASCII; kNotShort for any other text or
// near a page's end. Read as WidenShort reads.
__attribute__((no_sanitize_address)) inline size_t AsciiShortSize(const char* s) {
  if ((reinterpret_cast<uintptr_t>(s) & 4095) > 4096 - 16) return kNotShort;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  if (!ends || (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & ((ends & (0u - ends)) - 1))) return kNotShort;
  return static_cast<size_t>(__builtin_ctz(ends));
}

// Such a text widened with its terminator into `out` (room for sixteen characters); its length,
// or kNotShort (nothing written) for any other text.
__attribute__((no_sanitize_address)) inline size_t WidenBlock(const char* s, wchar_t* out) {
  const size_t size = AsciiShortSize(s);
  if (size == kNotShort) return kNotShort;
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
  __m128i* to = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(to, _mm_unpacklo_epi16(lo, zero));
  _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(lo, zero));
  if (size >= 8) {  // the end is past the first eight: the second half too
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(hi, zero));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(hi, zero));
  }
  return size;
}

// The eight bytes at `s` as one number, read whole as WidenShort reads (the text may end before
// them); false when they would reach into the next memory page.
__attribute__((no_sanitize_address)) inline bool ReadEight(const char* s, uint64_t* word) {
  if ((reinterpret_cast<uintptr_t>(s) & 4095) > 4096 - 8) return false;
  *word = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s))));
  return true;
}
#else
size_t WidenShort(const char*, wchar_t*, size_t) { return kNotShort; }
uint64_t ShortNameKey(const char*) { return 0; }
inline size_t WidenBlock(const char*, wchar_t*) { return kNotShort; }
inline size_t AsciiShortSize(const char*) { return kNotShort; }
inline bool ReadEight(const char*, uint64_t*) { return false; }
#endif
}  // namespace

// A stack of wide texts in chunks that never move, so a text stays where it is until popped,
// whatever is pushed after it; chunks above the top are kept for the next texts.
class SXmlWideStack {
 public:
  using Mark = SXmlWideTop;
  // Starts with a chunk, so a mark is never the empty state that every push would leave.
  SXmlWideStack() {
    Room(kChunk);
    Pop({0, m_chunks[0].chars.get(), kChunk});
  }
  Mark Top() const { return m_at; }
  void Pop(const Mark& m) { m_at = m; }
  // The top itself, for a walk that puts back a mark without a call.
  SXmlWideTop* TopState() { return &m_at; }

  // Names met at a few places of a walk: the attributes in their order, and the tags.
  static constexpr unsigned kPlaces = SXmlAttrBatch::kSize + 1, kTagPlace = SXmlAttrBatch::kSize;

  // A tag or attribute name as wide text: short names, which repeat through a document, are
  // converted once per walk and kept till its end; others as Push. The name last kept at the
  // same `place` is tried first: elements after elements give their attributes in one order.
  const wchar_t* PushName(unsigned place, const char* utf8, size_t* size) {
    const wchar_t* recent = RecentName(place, utf8, size);
    return recent ? recent : PushNewName(place, utf8, size);
  }

  // The tag kept with `name` when it is the name last kept at `place` (as PushName and
  // RecentName hand it out), else null.
  SXmlNameTag* TagOf(unsigned place, const wchar_t* name) const {
    const KeptName* recent = m_recent[place];
    return recent && recent->chars == name ? &recent->tag : nullptr;
  }

  // RecentName with the tag kept with the name (set only when the name is found).
  const wchar_t* RecentName(unsigned place, const char* utf8, size_t* size, SXmlNameTag** tag) const {
    const KeptName* recent = m_recent[place];
    uint64_t word;
    if (recent && ReadEight(utf8, &word) && (word & recent->mask) == recent->key) {
      *size = recent->size;
      *tag = &recent->tag;
      return recent->chars;
    }
    return nullptr;
  }

  // Whether `text` is a kept name: it stays at its place, unchanged, until the walk ends.
  bool Keeps(const wchar_t* text) const {
    const void* p = text;
    return p >= static_cast<const void*>(m_names) && p < static_cast<const void*>(m_names + (1 << kNameBits));
  }

  // The name last kept at `place` if `utf8` is that name, else null (nothing pushed).
  const wchar_t* RecentName(unsigned place, const char* utf8, size_t* size) const {
    SXmlNameTag* tag;
    return RecentName(place, utf8, size, &tag);
  }

 private:
  static constexpr size_t kChunk = 4096, kShortRoom = 64;
  static constexpr unsigned kNameBits = 6;
  struct KeptName {
    uint64_t key = 0;   // 0: free
    uint64_t mask = 0;  // the bytes of the name and its terminator
    unsigned size = 0;
    wchar_t chars[8];
    mutable SXmlNameTag tag = {nullptr, 0};
  };
  struct Chunk {
    std::unique_ptr<wchar_t[]> chars;
    size_t size;
  };

 public:
  // UTF-8 text as wide text on the stack; *size gets its length in characters. A layout's short
  // values are widened into the walk's batch instead: the texts that come here are longer, or
  // names met for the first time, or elements' texts.
  __attribute__((noinline)) const wchar_t* Push(const char* utf8, size_t* size) {
    if (m_at.free >= kShortRoom) {
      wchar_t* out = m_at.top;
      const size_t n = WidenShort(utf8, out, kShortRoom);
      if (n != kNotShort) {
        m_at.top += n + 1;
        m_at.free -= n + 1;
        *size = n;
        return out;
      }
    }
    return PushLong(utf8, size);
  }

  // PushName for a name that is not the one last kept at `place`.
  __attribute__((noinline)) const wchar_t* PushNewName(unsigned place, const char* utf8, size_t* size) {
    const uint64_t key = ShortNameKey(utf8);
    if (!key) return Push(utf8, size);
    KeptName& kept = m_names[(key * 0x9E3779B97F4A7C15ull) >> (64 - kNameBits)];
    if (kept.key != key) {
      // A slot, once filled, keeps its name: texts handed out stay as they were.
      if (kept.key) return Push(utf8, size);
      kept.key = key;
      unsigned n = 0;
      for (; utf8[n]; n++) kept.chars[n] = static_cast<unsigned char>(utf8[n]);
      kept.chars[n] = 0;
      kept.size = n;
      kept.mask = n == 7 ? ~uint64_t(0) : (uint64_t(1) << (8 * (n + 1))) - 1;  // the name and its end
    }
    m_recent[place] = &kept;
    *size = kept.size;
    return kept.chars;
  }

 private:
  __attribute__((noinline)) const wchar_t* PushLong(const char* utf8, size_t* size) {
    const size_t bytes = strlen(utf8);
    const Mark mark = Top();
    wchar_t* out = Room(bytes + 1);
    if (WidenAscii(utf8, bytes, out)) {
      *size = bytes;
      return out;
    }
    Pop(mark);
    std::wstring wide = pugi::as_wide(utf8);
    out = Room(wide.size() + 1);
    std::wmemcpy(out, wide.c_str(), wide.size() + 1);
    *size = wide.size();
    return out;
  }

  wchar_t* Room(size_t count) {
    if (m_at.free < count) {
      // The next chunk; nothing above the top is in use, so a chunk too small there is replaced.
      size_t next = m_at.top ? m_at.chunk + 1 : 0;
      if (next == m_chunks.size()) m_chunks.emplace_back();
      Chunk& c = m_chunks[next];
      if (!c.chars || c.size < count) {
        c.size = std::max(kChunk, count);
        c.chars.reset(new wchar_t[c.size]);
      }
      m_at.chunk = next;
      m_at.top = c.chars.get();
      m_at.free = c.size;
    }
    wchar_t* p = m_at.top;
    m_at.top += count;
    m_at.free -= count;
    return p;
  }

  std::vector<Chunk> m_chunks;
  KeptName m_names[1 << kNameBits];
  const KeptName* m_recent[kPlaces] = {};
  SXmlWideTop m_at = {0, nullptr, 0};  // top: the first free character of chunk `chunk`
};

SXmlScopedNode::SXmlScopedNode(const IXmlNode* node)
    : m_scope{nullptr, nullptr, 0, true},
      m_innermost(&detail::t_innermostScopedNode),
      m_texts(nullptr),
      m_ownsTexts(true) {
  if (const SXmlNode* n = AsNode(node))
    if (n->Item()) {
      m_scope.item = n->Item();
      m_scope.doc = n->m_cell->doc;
      m_cell = &m_scope;
    }
  m_outer = *m_innermost;
  *m_innermost = this;
}

// A child shares its parent's thread slot and texts.
SXmlScopedNode::SXmlScopedNode(void* item, const SXmlScopedNode& parent)
    : m_scope{item, parent.m_scope.doc, 0, true},
      m_innermost(parent.m_innermost),
      m_texts(&parent.Texts()),
      m_ownsTexts(false) {
  m_cell = &m_scope;
  m_outer = *m_innermost;
  *m_innermost = this;
}

SXmlScopedNode::~SXmlScopedNode() {
  *m_innermost = m_outer;
  m_cell = nullptr;
  if (m_ownsTexts) delete m_texts;
}

SXmlWideStack& SXmlScopedNode::MakeTexts() const {
  m_texts = new SXmlWideStack;
  return *m_texts;
}

int SXmlScopedNode::AttributeCount() const {
  int count = 0;
  if (Item())
    for (pugi::xml_attribute a = N(Item()).first_attribute(); a; a = a.next_attribute()) count++;
  return count;
}

bool SXmlScopedNode::FindChildNodes() const {
  m_childNodes = Item() && N(Item()).first_child() ? kSome : kNone;
  return m_childNodes == kSome;
}

namespace {

// The parser's records of a node and of an attribute, as its version 1.13 lays them out. The walk
// reads them in place of the parser's accessors (calls into the library), once a sample document
// reads the same both ways (RecordsReadAlike); else it uses the accessors.
struct NodeRecord {
  uintptr_t header;
  char* name;
  char* value;
  NodeRecord* parent;
  NodeRecord* firstChild;
  NodeRecord* prevSiblingCyclic;
  NodeRecord* nextSibling;
  struct AttrRecord* firstAttribute;
};
struct AttrRecord {
  uintptr_t header;
  char* name;
  char* value;
  AttrRecord* prevAttributeCyclic;
  AttrRecord* nextAttribute;
};

bool RecordsReadAlike() {
  pugi::xml_document doc;
  static const char kSample[] = "<a b=\"c\" d=\"\"><e/>f</a>";
  if (!doc.load_buffer(kSample, sizeof kSample - 1)) return false;
  const pugi::xml_node a = doc.first_child();
  const pugi::xml_attribute b = a.first_attribute(), d = b.next_attribute();
  const NodeRecord* n = static_cast<const NodeRecord*>(static_cast<void*>(a.internal_object()));
  const AttrRecord* rb = static_cast<const AttrRecord*>(static_cast<void*>(b.internal_object()));
  const AttrRecord* rd = static_cast<const AttrRecord*>(static_cast<void*>(d.internal_object()));
  const pugi::xml_node e = a.first_child(), f = e.next_sibling();
  const NodeRecord* re = static_cast<const NodeRecord*>(static_cast<void*>(e.internal_object()));
  const NodeRecord* rf = static_cast<const NodeRecord*>(static_cast<void*>(f.internal_object()));
  return n && rb && rd && re && rf && n->name == a.name() &&
         static_cast<void*>(n->firstChild) == e.internal_object() && re->name == e.name() &&
         static_cast<void*>(re->nextSibling) == f.internal_object() && !rf->nextSibling && !f.next_sibling() &&
         (!rf->name || !*rf->name) && strcmp(re->name, "e") == 0 && !*f.name() &&
         static_cast<void*>(n->firstAttribute) == b.internal_object() && rb->name == b.name() &&
         rb->value == b.value() && static_cast<void*>(rb->nextAttribute) == d.internal_object() &&
         rd->name == d.name() && rd->value == d.value() && !rd->nextAttribute && !d.next_attribute() &&
         strcmp(rb->name, "b") == 0 && strcmp(rd->value, "") == 0;
}

// Nodes and attributes through the parser's accessors.
struct AccessorReading {
  static void* FirstChild(void* node) { return N(node).first_child().internal_object(); }
  static void* NextSibling(void* node) { return N(node).next_sibling().internal_object(); }
  static const char* NodeName(void* node) { return N(node).name(); }
  static void* FirstAttribute(void* node) { return N(node).first_attribute().internal_object(); }
  static void* Next(void* attr) { return A(attr).next_attribute().internal_object(); }
  static const char* Name(void* attr) { return A(attr).name(); }
  static const char* Value(void* attr) { return A(attr).value(); }
};
// The same read from the records (a missing text is "", as the accessors answer).
struct RecordReading {
  static void* FirstChild(void* node) { return static_cast<NodeRecord*>(node)->firstChild; }
  static void* NextSibling(void* node) { return static_cast<NodeRecord*>(node)->nextSibling; }
  static const char* NodeName(void* node) {
    const char* name = static_cast<NodeRecord*>(node)->name;
    return name ? name : "";
  }
  static void* FirstAttribute(void* node) { return static_cast<NodeRecord*>(node)->firstAttribute; }
  static void* Next(void* attr) { return static_cast<AttrRecord*>(attr)->nextAttribute; }
  static const char* Name(void* attr) {
    const char* name = static_cast<AttrRecord*>(attr)->name;
    return name ? name : "";
  }
  static const char* Value(void* attr) {
    const char* value = static_cast<AttrRecord*>(attr)->value;
    return value ? value : "";
  }
};

std::atomic<bool> g_accessorsOnly{false};

// Whether the walk reads the parser's records in place (else through its accessors).
bool ReadsRecords() {
  static const bool records = RecordsReadAlike();
  return records && !g_accessorsOnly.load(std::memory_order_relaxed);
}

}  // namespace

void detail::ReadXmlThroughAccessors(bool on) { g_accessorsOnly.store(on, std::memory_order_relaxed); }

bool SXmlScopedNode::ReadAttributes(SXmlAttrBatch* batch, bool first, bool narrow) const {
  if (ReadsRecords())
    return narrow ? ReadAttributesAs<true, RecordReading>(batch, first)
                  : ReadAttributesAs<false, RecordReading>(batch, first);
  return narrow ? ReadAttributesAs<true, AccessorReading>(batch, first)
                : ReadAttributesAs<false, AccessorReading>(batch, first);
}

template <bool kNarrow, class Reading>
__attribute__((always_inline)) inline bool SXmlScopedNode::ReadAttributesAs(SXmlAttrBatch* batch, bool first) const {
  if (first && !Item()) return false;
  void* a = first ? [this] {
    m_childNodes = Reading::FirstChild(Item()) ? kSome : kNone;
    return Reading::FirstAttribute(Item());
  }()
                  : batch->next;
  SXmlWideStack& texts = Texts();
  // The top is kept only before a first text goes on the stack: most batches put none there.
  batch->stack = nullptr;
  auto keepTop = [batch, &texts] {
    if (batch->stack) return;
    batch->stack = texts.TopState();
    batch->saved = texts.Top();
  };
  unsigned count = 0;
  for (; a; a = Reading::Next(a)) {
    if (count == SXmlAttrBatch::kSize) break;
    const char* name = Reading::Name(a);
    SXmlAttrBatch::Text& t = batch->at[count++];
    const char* value = Reading::Value(a);
    if (kNarrow) {
      t.name = texts.RecentName(count - 1, name, &t.nameSize, &t.tag);
      if (!t.name) {
        keepTop();
        t.name = texts.PushNewName(count - 1, name, &t.nameSize);
        t.tag = texts.TagOf(count - 1, t.name);
        if (!t.tag) {
          t.tag = &batch->tags[count - 1];
          *t.tag = SXmlNameTag{nullptr, 0};
        }
      }
      const size_t n = AsciiShortSize(value);
      if (n != kNotShort) {
        t.ascii = value;
        t.value = nullptr;
        t.valueSize = n;
      } else {
        t.ascii = nullptr;
        keepTop();
        t.value = texts.Push(value, &t.valueSize);
      }
      continue;
    }
    t.name = texts.RecentName(count - 1, name, &t.nameSize);
    if (!t.name) {
      keepTop();
      t.name = texts.PushNewName(count - 1, name, &t.nameSize);
    }
    const size_t n = WidenBlock(value, batch->shortValues[count - 1]);
    if (n != kNotShort) {
      t.value = batch->shortValues[count - 1];
      t.valueSize = n;
    } else {
      keepTop();
      t.value = texts.Push(value, &t.valueSize);
    }
  }
  batch->count = count;
  batch->next = count == SXmlAttrBatch::kSize ? a : nullptr;
  return count != 0;
}

bool SXmlScopedNode::TagStays(const wchar_t* tag) const { return m_texts && m_texts->Keeps(tag); }

void SXmlScopedNode::VisitElements(void (*fn)(void*, const wchar_t*, SXmlScopedNode*), void* ctx) const {
  if (!Item()) return;
  if (ReadsRecords())
    VisitElementsAs<RecordReading>(fn, ctx);
  else
    VisitElementsAs<AccessorReading>(fn, ctx);
}

template <class Reading>
__attribute__((always_inline)) inline void SXmlScopedNode::VisitElementsAs(
    void (*fn)(void*, const wchar_t*, SXmlScopedNode*), void* ctx) const {
  SXmlWideStack& texts = Texts();
  const SXmlWideStack::Mark mark = texts.Top();
  // One scoped node serves the children in turn, made the innermost again for each.
  SXmlScopedNode child(nullptr, *this);
  for (void* c = Reading::FirstChild(Item()); c; c = Reading::NextSibling(c)) {
    const char* name = Reading::NodeName(c);
    if (!*name) continue;  // text
    size_t size;
    const wchar_t* tag = texts.PushName(SXmlWideStack::kTagPlace, name, &size);
    child.m_scope.item = c;
    child.m_cell = &child.m_scope;
    child.m_childNodes = kUnknown;
    *m_innermost = &child;
    fn(ctx, tag, &child);
    texts.Pop(mark);
  }
}

void SXmlScopedNode::VisitText(void (*fn)(void*, const wchar_t*), void* ctx) const {
  if (!Item()) {
    fn(ctx, L"");
    return;
  }
  const char* text = N(Item()).child_value();
  if (!*text) {
    fn(ctx, L"");
    return;
  }
  SXmlWideStack& texts = Texts();
  const SXmlWideStack::Mark mark = texts.Top();
  size_t size;
  fn(ctx, texts.Push(text, &size));
  texts.Pop(mark);
}

// ---------------------------------------------------------------------------------------------
// SXmlDoc

SXmlDoc::SXmlDoc() : m_data(new SXmlDocData) {}
SXmlDoc::~SXmlDoc() { delete m_data; }

void* SXmlDoc::GetPrivPtr() const { return &m_data->doc; }

void SXmlDoc::Reset() {
  m_data->ForgetAll();
  m_data->doc.reset();
}

void SXmlDoc::Copy(const IXmlDoc* src) {
  if (src == this || !src) return;
  const SXmlDoc* s = dynamic_cast<const SXmlDoc*>(src);
  m_data->ForgetAll();
  if (s)
    m_data->doc.reset(s->m_data->doc);
  else
    m_data->doc.reset();
}

int SXmlDoc::LoadString(const wchar_t* str, unsigned int options) {
  m_data->ForgetAll();
  if (!str) str = L"";
  pugi::xml_parse_result r =
      m_data->doc.load_buffer(str, wcslen(str) * sizeof(wchar_t), options & kParseMask, pugi::encoding_wchar);
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

int SXmlDoc::LoadFile(const char* path, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  // Only a regular file is read: the size of a folder or a device is no document's size.
  struct stat st;
  bool notAFile = path && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
  if (!path || notAFile) {
    m_data->doc.reset();
    m_data->result.status = notAFile ? xml_status_io_error : xml_status_file_not_found;
    m_data->result.offset = 0;
    m_data->result.encoding = enc_auto;
    return FALSE;
  }
  pugi::xml_parse_result r = m_data->doc.load_file(path, options & kParseMask, ToPugi(encoding));
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

namespace {
// A null buffer with a size cannot be read.
bool BadBuffer(const void* buf, unsigned long size, SXmlDocData* d) {
  if (buf || size == 0) return false;
  d->doc.reset();
  d->result.status = xml_status_io_error;
  d->result.offset = 0;
  d->result.encoding = enc_auto;
  return true;
}
}  // namespace

int SXmlDoc::LoadBuffer(const void* buf, unsigned long size, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  if (BadBuffer(buf, size, m_data)) return FALSE;
  pugi::xml_parse_result r = m_data->doc.load_buffer(buf ? buf : "", size, options & kParseMask, ToPugi(encoding));
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

int SXmlDoc::LoadBufferInplace(void* buf, unsigned long size, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  if (BadBuffer(buf, size, m_data)) return FALSE;
  if (!buf) return LoadBuffer("", 0, options, encoding);
  pugi::xml_parse_result r = m_data->doc.load_buffer_inplace(buf, size, options & kParseMask, ToPugi(encoding));
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

int SXmlDoc::LoadBufferInplaceOwn(void* buf, unsigned long size, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  if (BadBuffer(buf, size, m_data)) return FALSE;
  if (!buf) return LoadBuffer("", 0, options, encoding);
  pugi::xml_parse_result r = m_data->doc.load_buffer_inplace_own(buf, size, options & kParseMask, ToPugi(encoding));
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

void SXmlDoc::GetParseResult(_XmlParseResult* result) const {
  if (result) *result = m_data->result;
}

void SXmlDoc::SaveBinary(FILE* f) const {
  if (!f) return;
  pugi::xml_writer_file w(f);
  m_data->doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

int SXmlDoc::SaveFile(const char* path, const wchar_t* indent, unsigned int flags, _XmlEncoding encoding) const {
  if (!path) return FALSE;
  std::string ind = indent ? Utf8(indent) : std::string("\t");
  return m_data->doc.save_file(path, ind.c_str(), flags & kFormatMask, ToPugi(encoding)) ? TRUE : FALSE;
}

IXmlNode* SXmlDoc::Root() const { return m_data->Wrap(m_data->doc); }

SXmlNode SXmlDoc::root() const { return SXmlNode(m_data->doc.internal_object(), m_data); }

SStringA SXmlDoc::ToStringA(const char* indent, unsigned int flags) const {
  StringWriter w;
  m_data->doc.save(w, indent ? indent : "\t", flags & kFormatMask, pugi::encoding_utf8);
  return SStringA(w.out.data(), (int)w.out.size());
}

SStringW SXmlDoc::ToStringW(const wchar_t* indent, unsigned int flags) const {
  std::string ind = indent ? Utf8(indent) : std::string("\t");
  SStringA a = ToStringA(ind.c_str(), flags);
  return SStringW(pugi::as_wide(a.c_str()).c_str());
}

}  // namespace KUVO
