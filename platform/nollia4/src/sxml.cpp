/*
 * Wraps a pugixml document behind wide-character node and attribute interfaces, converting between
 * the callers' wide strings and pugixml's UTF-8 on every call. SXmlDocData owns the pugi document
 * and a record per touched item, keyed by the item's raw pugi pointer, which holds cached wide
 * copies of its name, value and text, user data, the document's own wrapper objects, and a
 * reference-counted cell. SXmlNode and SXmlAttr values reach their item only through such a cell,
 * so when an item is removed or the document is reloaded, the cells are cut loose before the
 * memory goes. SXmlScopedNode carries an uncounted cell for walks that live within one callback,
 * and SXmlDoc drives loading, saving and resetting, clearing all records before each new tree.
 */
#include "nollia4/sxml.h"

#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <wctype.h>

#include <algorithm>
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

// The encodings in the range enc_auto to enc_latin1 are passed through by number, so they are
// taken as pugi's own enumerators; anything else falls back to automatic detection.
pugi::xml_encoding ToPugi(int enc) {
  return (enc >= enc_auto && enc <= enc_latin1) ? static_cast<pugi::xml_encoding>(enc) : pugi::encoding_auto;
}

// A null pointer yields an empty string rather than being handed to the converter.
std::string Utf8(const wchar_t* s) { return s ? pugi::as_utf8(s) : std::string(); }

// Folds a character to lower case under a C.UTF-8 locale, so the result does not depend on the
// process locale; when that locale cannot be created, towlower under the current locale is used
// instead.
wchar_t FoldCase(wchar_t c) {
  // Created once on first use and kept for the life of the process.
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
  // In the case-insensitive mode, the UTF-8 item name is widened and folded character by character
  // against the prefolded target, so "ITEM" matches a target of "Item" (both fold to "item"); a
  // length mismatch after widening rejects at once.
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

// Collects pugixml's streamed output into one string, for serializing to memory.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Turn the raw pointers kept in cells back into pugi handles; a null pointer gives an empty
// handle, which pugi treats as a no-op on reads.
pugi::xml_node N(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
pugi::xml_attribute A(void* p) { return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(p)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
class SXmlDocData {
 public:
  pugi::xml_document doc;
  _XmlParseResult result;

  // Stays ok until a load reports otherwise.
  SXmlDocData() { result.status = xml_status_ok; }
  // Values may outlive the document: their links are cut first, then the kept objects go.
  ~SXmlDocData() { DetachAll(); }

  // Each of these creates the item's record on first use, so merely reading a name gives the item
  // an entry in m_items.
  const wchar_t* NameOf(const void* key, const char* utf8) { return Cached(m_items[key].name, utf8); }
  const wchar_t* ValueOf(const void* key, const char* utf8) { return Cached(m_items[key].value, utf8); }
  const wchar_t* TextOf(const void* key, const char* utf8) { return Cached(m_items[key].text, utf8); }

  // Creates the record if needed; the value is lost when the item is forgotten by removal or
  // reload.
  int SetUserData(const void* key, int data) {
    m_items[key].userData = data;
    return TRUE;
  }
  // Does not create a record, so an item never given user data reads 0.
  int GetUserData(const void* key) const {
    auto it = m_items.find(key);
    return it == m_items.end() ? 0 : it->second.userData;
  }

  // The shared link for an item (one per item while it is in the tree), with a reference taken.
  SXmlItemCell* CellFor(void* item) { return item ? CellOf(item, m_items[item]) : nullptr; }
  // A scoped node's cell is not shared: its copies take the item's ordinary link.
  static SXmlItemCell* Share(SXmlItemCell* cell) {
    // A scoped cell is never counted: copying one asks the document for the item's ordinary cell,
    // so the copy may outlive the scope. A scoped cell already cut from its document copies as
    // null.
    if (cell && cell->scoped) return cell->doc ? cell->doc->CellFor(cell->item) : nullptr;
    if (cell) cell->refs++;
    return cell;
  }
  // Scoped cells are ignored. When the last reference goes, the record's pointer to this cell is
  // cleared first, unless the document already detached it (doc is null), so the record never
  // points at a freed cell.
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
    // One map lookup serves both the wrapper and its cell. The wrapper is placed in a deque, whose
    // emplace_back keeps earlier elements in place, so pointers already handed out remain valid.
    Item& rec = m_items[n.internal_object()];
    if (!rec.node) {
      m_nodes.emplace_back();
      // The wrapper holds one reference on the item's cell, so the cell lives at least as long as
      // the document keeps the wrapper.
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
  // The node's attributes have records of their own, keyed by their own pointers, so they are
  // forgotten explicitly along with the node.
  void ForgetNodeOnly(pugi::xml_node n) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) ForgetAttr(a);
    Forget(n.internal_object());
  }
  // The whole subtree, without recursion (documents may nest deeply).
  void ForgetTree(pugi::xml_node top) {
    // Forgets the subtree in post-order without changing the tree. For top A with children B and
    // C, and B with child D: it descends to D, forgets D, climbs to B, forgets B, moves to C,
    // forgets C, then reaches A and forgets it. It must run before pugi frees the nodes, since it
    // walks their links.
    if (!top) return;
    pugi::xml_node n = top;
    for (;;) {
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
      for (;;) {
        // The top is never left sideways, since its siblings are outside the subtree.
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
  // Used before each load, copy or reset. m_nodes and m_attrs are kept, so wrappers handed out
  // earlier survive, their cells having been cut from the document.
  void ForgetAll() {
    DetachAll();
    m_items.clear();
    // No item is left, so no text handed out is still owed.
    m_textBlocks.clear();
    m_blockEnd = nullptr;
    m_blockFree = 0;
  }

  // The status and encoding are cast by number, so they rely on the enumerators sharing pugi's
  // numbering.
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
    // A new cell starts at zero references and is not scoped; the caller's reference is then
    // added.
    if (!rec.cell) rec.cell = new SXmlItemCell{item, this, 0};
    rec.cell->refs++;
    return rec.cell;
  }

  // Finds the length and ORs all bytes together in one pass; if no byte has its high bit set, the
  // text is pure ASCII.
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
    // A null text reads as empty. An ASCII text is widened byte by byte without the general
    // converter; any other text goes through pugi's wide conversion.
    if (!utf8) utf8 = "";
    size_t size = 0;
    if (IsAscii(utf8, &size)) {
      if (t.chars && t.size == size &&
          std::equal(utf8, utf8 + size, t.chars, [](char c, wchar_t w) { return (wchar_t)(unsigned char)c == w; }))
        return t.chars;
      // An empty text on an item with no copy yet returns a static literal, so no block memory is
      // taken.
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
    // Grows to at least double the old capacity: a copy of capacity 8 that needs 10 characters
    // gets capacity 16 and a slot of 17 wide characters. The old slot is abandoned, not freed, so
    // a pointer to it still reads the earlier text.
    if (!t.chars || size > t.capacity) {
      size_t capacity = std::max(size, t.capacity * 2);
      t.chars = AllocText(capacity + 1);
      t.capacity = capacity;
    }
    t.size = size;
    return t.chars;
  }
  // Bump allocation from 4096-character blocks. A request larger than what is left opens a new
  // block of max(count, 4096) characters, and the old block's remainder goes unused. Everything is
  // freed only by ForgetAll or the document's destruction.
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

  // Cutting the cell makes every value sharing it see no item and no document. Erasing the record
  // matters as well, because pugi may place a new item at the freed address, and that item would
  // otherwise inherit this record's text, user data and cell.
  void Forget(const void* key) {
    auto it = m_items.find(key);
    if (it == m_items.end()) return;
    if (SXmlItemCell* cell = it->second.cell) {
      cell->item = nullptr;
      cell->doc = nullptr;
    }
    m_items.erase(it);
  }
  // Cuts every cell without erasing records; cells that values still hold outlive the document and
  // are later freed by Drop alone.
  void DetachAll() {
    for (auto& kv : m_items)
      if (SXmlItemCell* cell = kv.second.cell) {
        cell->item = nullptr;
        cell->doc = nullptr;
      }
  }

  // Keyed by the raw pugi node or attribute pointer.
  std::unordered_map<const void*, Item> m_items;
  // Handed-out objects stay valid as long as the document; those of removed items answer empty.
  std::deque<SXmlNode> m_nodes;
  std::deque<SXmlAttr> m_attrs;
  std::vector<std::unique_ptr<wchar_t[]>> m_textBlocks;
  wchar_t* m_blockEnd = nullptr;
  size_t m_blockFree = 0;
};

// Statuses outside pugi's known range get a fixed message instead of being handed to pugi's own
// lookup.
const char* _XmlParseResult::description() const {
  pugi::xml_parse_result r;
  r.status = static_cast<pugi::xml_parse_status>(status);
  if (status < xml_status_ok || status > xml_status_no_document_element) return "Unknown error";
  return r.description();
}

// ---------------------------------------------------------------------------------------------
// SXmlItemLink

SXmlItemLink::SXmlItemLink(const SXmlItemLink& src) : m_cell(SXmlDocData::Share(src.m_cell)) {}
// The source is shared before the old cell is dropped, so self-assignment cannot free the cell it
// is about to keep.
SXmlItemLink& SXmlItemLink::operator=(const SXmlItemLink& src) {
  SXmlItemCell* c = SXmlDocData::Share(src.m_cell);
  SXmlDocData::Drop(m_cell);
  m_cell = c;
  return *this;
}
// Takes the source's reference as is, leaving the source null, so no count changes.
SXmlItemLink& SXmlItemLink::operator=(SXmlItemLink&& src) noexcept {
  if (this != &src) {
    SXmlDocData::Drop(m_cell);
    m_cell = src.m_cell;
    src.m_cell = nullptr;
  }
  return *this;
}
SXmlItemLink::~SXmlItemLink() { SXmlDocData::Drop(m_cell); }

// ---------------------------------------------------------------------------------------------
// SXmlAttr

SXmlAttr::SXmlAttr(void* attr, SXmlDocData* doc) : SXmlItemLink(doc ? doc->CellFor(attr) : nullptr) {}
// Only an SXmlAttr source can be linked; any other implementation leaves this attribute without a
// cell.
SXmlAttr::SXmlAttr(const IXmlAttr* src) {
  if (const SXmlAttr* s = dynamic_cast<const SXmlAttr*>(src)) m_cell = SXmlDocData::Share(s->m_cell);
}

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
// These converters read through pugi, which returns the default for an empty attribute, so no item
// check is needed.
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

// Returns the document's own object, which lives as long as the document, or null at the end of
// the list.
IXmlAttr* SXmlAttr::Next() { return Item() ? m_cell->doc->Wrap(A(Item()).next_attribute()) : nullptr; }
IXmlAttr* SXmlAttr::Prev() { return Item() ? m_cell->doc->Wrap(A(Item()).previous_attribute()) : nullptr; }

// Returns a counted value instead of a document-owned pointer; at the end of the list the cell is
// built for a null item, so the value holds no cell.
SXmlAttr SXmlAttr::next_attribute() const {
  return Item() ? SXmlAttr(A(Item()).next_attribute().internal_object(), m_cell->doc) : SXmlAttr();
}

SXmlAttr SXmlAttr::previous_attribute() const {
  return Item() ? SXmlAttr(A(Item()).previous_attribute().internal_object(), m_cell->doc) : SXmlAttr();
}

// ---------------------------------------------------------------------------------------------
// SXmlNode

namespace {
// A null name or null node finds nothing. The search covers direct children only, in document
// order, and returns the first match.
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
// Only this file's own implementations can be unwrapped; other IXmlNode or IXmlAttr objects become
// null here.
const SXmlNode* AsNode(const IXmlNode* p) { return dynamic_cast<const SXmlNode*>(p); }
const SXmlAttr* AsAttr(const IXmlAttr* p) { return dynamic_cast<const SXmlAttr*>(p); }
}  // namespace

SXmlNode::SXmlNode(void* node, SXmlDocData* doc) : SXmlItemLink(doc ? doc->CellFor(node) : nullptr) {}
SXmlNode::SXmlNode(const IXmlNode* src) {
  if (const SXmlNode* s = AsNode(src)) m_cell = SXmlDocData::Share(s->m_cell);
}

// Serializes the node and its subtree with tab indents as UTF-8, then widens the result into the
// caller's string.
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
// child_value is the text of the node's first text child, and is empty for a node without one.
const wchar_t* SXmlNode::Text() const { return Item() ? m_cell->doc->TextOf(Item(), N(Item()).child_value()) : L""; }

int SXmlNode::set_userdata(int data) { return Item() ? m_cell->doc->SetUserData(Item(), data) : FALSE; }
int SXmlNode::get_userdata() const { return Item() ? m_cell->doc->GetUserData(Item()) : 0; }

// The new child is wrapped at once, so the caller gets the document's own object for it.
IXmlNode* SXmlNode::AppendChild(const wchar_t* name) {
  if (!Item() || !name) return nullptr;
  return m_cell->doc->Wrap(N(Item()).append_child(Utf8(name).c_str()));
}

IXmlNode* SXmlNode::PrependChild(const wchar_t* name) {
  if (!Item() || !name) return nullptr;
  return m_cell->doc->Wrap(N(Item()).prepend_child(Utf8(name).c_str()));
}

// Both the source and this node must have live items, otherwise nothing is copied and null is
// returned.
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

// Always matches case-sensitively. The attribute's record is forgotten before pugi frees it, while
// its pointer still names it.
int SXmlNode::RemoveAttribute(const wchar_t* name) {
  pugi::xml_attribute a = FindAttr(N(Item()), name, true);
  if (!a) return FALSE;
  m_cell->doc->ForgetAttr(a);
  return N(Item()).remove_attribute(a) ? TRUE : FALSE;
}

// Only the first child with the name is removed, after its whole subtree is forgotten.
int SXmlNode::RemoveChild(const wchar_t* name) {
  pugi::xml_node c = FindChild(N(Item()), name, true);
  if (!c) return FALSE;
  m_cell->doc->ForgetTree(c);
  return N(Item()).remove_child(c) ? TRUE : FALSE;
}

// ForgetTree does not alter the tree, so next_sibling stays usable while the records of every
// child are dropped ahead of the bulk removal.
int SXmlNode::RemoveAllChilden() {
  if (!Item()) return FALSE;
  pugi::xml_node n = N(Item());
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) m_cell->doc->ForgetTree(c);
  return n.remove_children() ? TRUE : FALSE;
}

// cs is any nonzero BOOL for a case-sensitive match.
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

// Like the other lowercase accessors, these return values holding counted links instead of
// document-owned pointers.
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
// Goes through the document-owned wrapper and then links a counted value to the same item; a
// failed append gives an empty value.
SXmlNode SXmlNode::append_child(const wchar_t* name) { return SXmlNode(AppendChild(name)); }
SXmlAttr SXmlNode::append_attribute(const wchar_t* name) { return SXmlAttr(AppendAttribute(name)); }
// False for an empty node as well as for text, comment and other node kinds.
bool SXmlNode::is_element() const { return Item() && N(Item()).type() == pugi::node_element; }

// ---------------------------------------------------------------------------------------------
// SXmlScopedNode

namespace {

// UTF-8 text of the document as wide text for one visit: in the room it carries when short (as
// most names and values of a layout are), else in a string of its own whose room is kept for the
// next long text. Invalid UTF-8 is read as the parser's own conversion reads it: a byte that
// starts no sequence is left out.
class WideText {
 public:
  void Assign(const char* utf8) {
    // ASCII while it fits, the common case; the rest of any other text is decoded after it.
    size_t n = 0;
    for (unsigned char c; (c = static_cast<unsigned char>(utf8[n])) != 0; n++) {
      // Stops at the first byte of 0x80 or above, or when only one slot is left for the
      // terminator, and hands the rest to DecodeLong. A 100-character ASCII name copies 63
      // characters here, and the other 37 are decoded after them.
      if (c >= 0x80 || n == kRoom - 1) {
        DecodeLong(utf8, n);
        return;
      }
      m_room[n] = c;
    }
    m_room[n] = 0;
    m_text = m_room;
    m_size = n;
  }
  const wchar_t* c_str() const { return m_text; }
  size_t size() const { return m_size; }

 private:
  static constexpr size_t kRoom = 64;

  // The text whose first `done` bytes are ASCII, already in the room.
  void DecodeLong(const char* utf8, size_t done) {
    // Starts the long string with the ASCII prefix already copied into the room, so those bytes
    // are not read twice.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8) + done;
    const size_t rest = strlen(reinterpret_cast<const char*>(p));
    m_long.assign(m_room, done);
    m_long.reserve(done + rest);  // a character per byte at most
    for (const unsigned char* end = p + rest; p < end;) {
      // Each branch checks the lead range using unsigned wraparound, and also that enough bytes
      // remain and that each follower is a continuation byte. For example, C3 A9 decodes to (0x03
      // << 6) | 0x29, which is 0xE9. A stray continuation byte fails every branch and is skipped.
      const unsigned lead = *p;
      const size_t left = static_cast<size_t>(end - p);
      auto cont = [p](size_t i) { return (p[i] & 0xC0u) == 0x80u; };
      if (lead < 0x80) {
        m_long.push_back(static_cast<wchar_t>(lead));
        p += 1;
      } else if (lead - 0xC0u < 0x20u && left >= 2 && cont(1)) {
        m_long.push_back(static_cast<wchar_t>((lead & 0x1Fu) << 6 | (p[1] & 0x3Fu)));
        p += 2;
      } else if (lead - 0xE0u < 0x10u && left >= 3 && cont(1) && cont(2)) {
        m_long.push_back(static_cast<wchar_t>((lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu)));
        p += 3;
      } else if (lead - 0xF0u < 0x08u && left >= 4 && cont(1) && cont(2) && cont(3)) {
        m_long.push_back(static_cast<wchar_t>((lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 |
                                              (p[3] & 0x3Fu)));
        p += 4;
      } else {
        p += 1;  // starts no sequence
      }
    }
    m_text = m_long.c_str();
    m_size = m_long.size();
  }

  wchar_t m_room[kRoom];
  std::wstring m_long;
  const wchar_t* m_text = m_room;
  size_t m_size = 0;
};

}  // namespace

// A source without a live item leaves this node without a cell. The document is read from the
// source's cell, but the scoped cell itself is never counted.
SXmlScopedNode::SXmlScopedNode(const IXmlNode* node) : m_scope{nullptr, nullptr, 0, true} {
  if (const SXmlNode* n = AsNode(node))
    if (n->Item()) {
      m_scope.item = n->Item();
      m_scope.doc = n->m_cell->doc;
      m_cell = &m_scope;
    }
}

// Takes the item and document as given, without any check, and without touching the document's
// records.
SXmlScopedNode::SXmlScopedNode(void* item, SXmlDocData* doc) : m_scope{item, doc, 0, true} { m_cell = &m_scope; }

// Clears the link before the base destructor runs, because m_scope is a member of this class and
// is already destroyed when the base destructor drops its cell.
SXmlScopedNode::~SXmlScopedNode() { m_cell = nullptr; }

// Counts by walking the attribute list, so each call is linear in the number of attributes.
int SXmlScopedNode::AttributeCount() const {
  int count = 0;
  if (Item())
    for (pugi::xml_attribute a = N(Item()).first_attribute(); a; a = a.next_attribute()) count++;
  return count;
}

bool SXmlScopedNode::HasChildNodes() const { return Item() && N(Item()).first_child(); }

// The name and value buffers are reused for every attribute, so the pointers given to fn are valid
// only during that call.
void SXmlScopedNode::VisitAttributes(void (*fn)(void*, const wchar_t*, size_t, const wchar_t*, size_t),
                                     void* ctx) const {
  if (!Item()) return;
  WideText name, value;
  for (pugi::xml_attribute a = N(Item()).first_attribute(); a; a = a.next_attribute()) {
    name.Assign(a.name());
    value.Assign(a.value());
    fn(ctx, name.c_str(), name.size(), value.c_str(), value.size());
  }
}

// The child is a scoped node on the stack, valid only while fn runs. A callee that needs it
// afterwards must copy it, and the copy takes an ordinary counted link.
void SXmlScopedNode::VisitElements(void (*fn)(void*, const wchar_t*, SXmlScopedNode*), void* ctx) const {
  if (!Item()) return;
  WideText tag;
  for (pugi::xml_node c = N(Item()).first_child(); c; c = c.next_sibling()) {
    const char* name = c.name();
    if (!*name) continue;  // text
    tag.Assign(name);
    SXmlScopedNode child(c.internal_object(), m_scope.doc);
    fn(ctx, tag.c_str(), &child);
  }
}

// fn is called exactly once, with empty text when there is no item.
void SXmlScopedNode::VisitText(void (*fn)(void*, const wchar_t*), void* ctx) const {
  WideText text;
  text.Assign(Item() ? N(Item()).child_value() : "");
  fn(ctx, text.c_str());
}

// ---------------------------------------------------------------------------------------------
// SXmlDoc

SXmlDoc::SXmlDoc() : m_data(new SXmlDocData) {}
// Deleting the data detaches every cell, so values still held elsewhere become empty instead of
// dangling.
SXmlDoc::~SXmlDoc() { delete m_data; }

void* SXmlDoc::GetPrivPtr() const { return &m_data->doc; }

// The records are cleared while the old tree still exists, and only then is the tree freed.
void SXmlDoc::Reset() {
  m_data->ForgetAll();
  m_data->doc.reset();
}

// Copies the whole tree from another SXmlDoc; a source of another implementation leaves this
// document empty. Self-copy and null are ignored before anything is cleared.
void SXmlDoc::Copy(const IXmlDoc* src) {
  if (src == this || !src) return;
  const SXmlDoc* s = dynamic_cast<const SXmlDoc*>(src);
  m_data->ForgetAll();
  if (s)
    m_data->doc.reset(s->m_data->doc);
  else
    m_data->doc.reset();
}

// The string is handed to pugi as wide-character bytes, and only the parse flags within kParseMask
// are passed. A null string parses as empty.
int SXmlDoc::LoadString(const wchar_t* str, unsigned int options) {
  m_data->ForgetAll();
  if (!str) str = L"";
  pugi::xml_parse_result r =
      m_data->doc.load_buffer(str, wcslen(str) * sizeof(wchar_t), options & kParseMask, pugi::encoding_wchar);
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

// When stat fails, for example on a missing file, the load still goes ahead and pugi reports its
// own status.
int SXmlDoc::LoadFile(const char* path, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  // Only a regular file is read: the size of a folder or a device is no document's size.
  struct stat st;
  // True only for a path that exists but is not a regular file, such as a folder; that case
  // reports an I/O error, while a null path reports file-not-found.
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
  // A null buffer with size 0 is allowed and parses as an empty input; only a null buffer with a
  // nonzero size is rejected, and then the tree is cleared and an I/O error is recorded.
  if (buf || size == 0) return false;
  d->doc.reset();
  d->result.status = xml_status_io_error;
  d->result.offset = 0;
  d->result.encoding = enc_auto;
  return true;
}
}  // namespace

// pugi copies the buffer, so the caller keeps ownership and may free it after the call.
int SXmlDoc::LoadBuffer(const void* buf, unsigned long size, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  if (BadBuffer(buf, size, m_data)) return FALSE;
  pugi::xml_parse_result r = m_data->doc.load_buffer(buf ? buf : "", size, options & kParseMask, ToPugi(encoding));
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

// pugi parses in place, so the caller's buffer must outlive the document and is modified by the
// parse. A null buffer, which BadBuffer has accepted only with size 0, goes to the copying path
// with an empty string.
int SXmlDoc::LoadBufferInplace(void* buf, unsigned long size, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  if (BadBuffer(buf, size, m_data)) return FALSE;
  if (!buf) return LoadBuffer("", 0, options, encoding);
  pugi::xml_parse_result r = m_data->doc.load_buffer_inplace(buf, size, options & kParseMask, ToPugi(encoding));
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

// pugi takes ownership of the buffer and frees it with its own deallocator, so the buffer must
// come from an allocator compatible with it.
int SXmlDoc::LoadBufferInplaceOwn(void* buf, unsigned long size, unsigned int options, _XmlEncoding encoding) {
  m_data->ForgetAll();
  if (BadBuffer(buf, size, m_data)) return FALSE;
  if (!buf) return LoadBuffer("", 0, options, encoding);
  pugi::xml_parse_result r = m_data->doc.load_buffer_inplace_own(buf, size, options & kParseMask, ToPugi(encoding));
  m_data->SetResult(r);
  return r ? TRUE : FALSE;
}

// A null destination is ignored.
void SXmlDoc::GetParseResult(_XmlParseResult* result) const {
  if (result) *result = m_data->result;
}

// Writes compact UTF-8 with no indentation and no declaration.
void SXmlDoc::SaveBinary(FILE* f) const {
  if (!f) return;
  pugi::xml_writer_file w(f);
  m_data->doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

// A null indent means a tab. Only flags within kFormatMask reach pugi.
int SXmlDoc::SaveFile(const char* path, const wchar_t* indent, unsigned int flags, _XmlEncoding encoding) const {
  if (!path) return FALSE;
  std::string ind = indent ? Utf8(indent) : std::string("\t");
  return m_data->doc.save_file(path, ind.c_str(), flags & kFormatMask, ToPugi(encoding)) ? TRUE : FALSE;
}

// The document node itself is wrapped, giving the document-owned object for the root.
IXmlNode* SXmlDoc::Root() const { return m_data->Wrap(m_data->doc); }

// Returns a counted value linked to the document node, not the document-owned wrapper.
SXmlNode SXmlDoc::root() const { return SXmlNode(m_data->doc.internal_object(), m_data); }

// A null indent means a tab; the output is always UTF-8, whatever encoding flags are passed.
SStringA SXmlDoc::ToStringA(const char* indent, unsigned int flags) const {
  StringWriter w;
  m_data->doc.save(w, indent ? indent : "\t", flags & kFormatMask, pugi::encoding_utf8);
  return SStringA(w.out.data(), (int)w.out.size());
}

// The indent is converted to UTF-8 for serialization, and the UTF-8 output is then widened for the
// result.
SStringW SXmlDoc::ToStringW(const wchar_t* indent, unsigned int flags) const {
  std::string ind = indent ? Utf8(indent) : std::string("\t");
  SStringA a = ToStringA(ind.c_str(), flags);
  return SStringW(pugi::as_wide(a.c_str()).c_str());
}

}  // namespace KUVO
