// XML: the node, attribute and document interfaces and their value classes.
//
// Lifetimes: an SXmlNode/SXmlAttr is a handle to an item of a document; once the item is removed,
// or its document is reset, reloaded or destroyed, the handle answers as an empty item.
// IXmlNode*/IXmlAttr* results of the interface operations are objects kept by the document: they
// stay valid as long as the document does (one whose item was removed, or whose document was reset
// or reloaded, then answers as an empty item). Name()/Value() texts stay valid while the item lives
// and its text is unchanged. An absent item is still a value whose IsEmpty() is TRUE; its Name() and
// Value() are "".
#pragma once
#include <marplo.h>
#include <stddef.h>
#include <stdio.h>

#include "objref.h"
#include "sstring.h"

namespace KUVO {

enum _XmlEncoding : int {
  enc_auto = 0,  // detect from the data
  enc_utf8,
  enc_utf16_le,
  enc_utf16_be,
  enc_utf16,  // native byte order
  enc_utf32_le,
  enc_utf32_be,
  enc_utf32,  // native byte order
  enc_wchar,  // wchar_t (UTF-32 here)
  enc_latin1,
};

// Parse options (bit set).
enum {
  xml_parse_minimal = 0x0000,
  xml_parse_pi = 0x0001,
  xml_parse_comments = 0x0002,
  xml_parse_cdata = 0x0004,
  xml_parse_ws_pcdata = 0x0008,
  xml_parse_escapes = 0x0010,
  xml_parse_eol = 0x0020,
  xml_parse_wconv_attribute = 0x0040,
  xml_parse_wnorm_attribute = 0x0080,
  xml_parse_declaration = 0x0100,
  xml_parse_doctype = 0x0200,
  xml_parse_ws_pcdata_single = 0x0400,
  xml_parse_trim_pcdata = 0x0800,
  xml_parse_fragment = 0x1000,
  xml_parse_embed_pcdata = 0x2000,
  xml_parse_default = xml_parse_cdata | xml_parse_escapes | xml_parse_wconv_attribute | xml_parse_eol,
  xml_parse_full = xml_parse_default | xml_parse_pi | xml_parse_comments | xml_parse_declaration | xml_parse_doctype,
};

// Save options (bit set).
enum {
  xml_format_indent = 0x01,
  xml_format_write_bom = 0x02,
  xml_format_raw = 0x04,
  xml_format_no_declaration = 0x08,
  xml_format_no_escapes = 0x10,
  xml_format_save_file_text = 0x20,
  xml_format_indent_attributes = 0x40,
  xml_format_no_empty_element_tags = 0x80,
  xml_format_skip_control_chars = 0x100,
  xml_format_attribute_single_quote = 0x200,
  xml_format_default = xml_format_indent,
};

enum _XmlStatus : int {
  xml_status_ok = 0,
  xml_status_file_not_found,
  xml_status_io_error,
  xml_status_out_of_memory,
  xml_status_internal_error,
  xml_status_unrecognized_tag,
  xml_status_bad_pi,
  xml_status_bad_comment,
  xml_status_bad_cdata,
  xml_status_bad_doctype,
  xml_status_bad_pcdata,
  xml_status_bad_start_element,
  xml_status_bad_attribute,
  xml_status_bad_end_element,
  xml_status_end_element_mismatch,
  xml_status_append_invalid_root,
  xml_status_no_document_element,
};

// The outcome of the last load.
struct _XmlParseResult {
  _XmlStatus status;
  ptrdiff_t offset;       // where parsing stopped, in bytes of the (UTF-8) parsed text
  _XmlEncoding encoding;  // the encoding the source was read in
  _XmlParseResult() : status(xml_status_internal_error), offset(0), encoding(enc_auto) {}
  operator bool() const { return status == xml_status_ok; }
  const char* description() const;  // English text of the status
};

struct IXmlAttr {
  virtual void* GetPrivPtr() const = 0;
  virtual int IsEmpty() const = 0;
  virtual const wchar_t* Name() const = 0;
  virtual const wchar_t* Value() const = 0;
  virtual int set_userdata(int data) = 0;  // TRUE when kept (FALSE for an absent attribute)
  virtual int get_userdata() const = 0;    // 0 until set
  virtual int AsInt(int def = 0) = 0;
  virtual unsigned int AsUint(int def = 0) = 0;
  virtual float AsFloat(float def = 0.0f) = 0;
  virtual double AsDouble(double def = 0.0) = 0;
  virtual int AsBool(int def = 0) = 0;
  // further operations
  virtual int SetName(const wchar_t* name) = 0;
  virtual int SetValue(const wchar_t* value) = 0;
  virtual IXmlAttr* Next() = 0;  // null at the end
  virtual IXmlAttr* Prev() = 0;
};

struct IXmlNode {
  virtual void ToString(IStringW* out) const = 0;
  virtual void* GetPrivPtr() const = 0;
  virtual int IsEmpty() const = 0;
  virtual const wchar_t* Name() const = 0;
  virtual const wchar_t* Value() const = 0;
  virtual int set_userdata(int data) = 0;
  virtual int get_userdata() const = 0;
  // Editing operations return null when the node cannot take the item (absent node, null name, an
  // attribute on a non-element, a child of a text node).
  virtual IXmlNode* AppendChild(const wchar_t* name) = 0;
  virtual IXmlNode* PrependChild(const wchar_t* name) = 0;
  virtual IXmlNode* AppendCopyNode(const IXmlNode* src) = 0;
  virtual IXmlNode* PrependCopyNode(const IXmlNode* src) = 0;
  virtual IXmlAttr* AppendAttribute(const wchar_t* name) = 0;
  virtual IXmlAttr* PrependAttribute(const wchar_t* name) = 0;
  virtual IXmlAttr* AppendCopyAttribute(const IXmlAttr* src) = 0;
  virtual IXmlAttr* PrependCopyAttribute(const IXmlAttr* src) = 0;
  virtual int RemoveAttribute(const wchar_t* name) = 0;  // the first attribute of that name
  virtual int RemoveChild(const wchar_t* name) = 0;      // the first child of that name
  virtual int RemoveAllChilden() = 0;
  // further operations; navigation gives null where there is no such item
  virtual IXmlNode* Child(const wchar_t* name, BOOL bCaseSensitive = FALSE) const = 0;
  virtual IXmlNode* FirstChild() const = 0;
  virtual IXmlNode* LastChild() const = 0;
  virtual IXmlNode* NextSibling() const = 0;
  virtual IXmlNode* NextSibling2(const wchar_t* name, BOOL bCaseSensitive = FALSE) const = 0;
  virtual IXmlNode* PrevSibling() const = 0;
  virtual IXmlNode* PrevSibling2(const wchar_t* name, BOOL bCaseSensitive = FALSE) const = 0;
  virtual IXmlNode* Parent() const = 0;
  virtual IXmlAttr* Attribute(const wchar_t* name, BOOL bCaseSensitive = FALSE) const = 0;
  virtual IXmlAttr* FirstAttribute() const = 0;
  virtual IXmlAttr* LastAttribute() const = 0;
  virtual const wchar_t* Text() const = 0;  // the value of the first text child ("" if none)
  virtual int SetName(const wchar_t* name) = 0;
  virtual int SetValue(const wchar_t* value) = 0;
  virtual int SetText(const wchar_t* text) = 0;  // sets or adds the first text child
};

struct IXmlDoc : IObjRef {
  virtual void* GetPrivPtr() const = 0;
  virtual void Reset() = 0;
  virtual void Copy(const IXmlDoc* src) = 0;
  virtual int LoadString(const wchar_t* str, unsigned int options = xml_parse_default) = 0;
  virtual int LoadFile(const char* path, unsigned int options = xml_parse_default,
                       _XmlEncoding encoding = enc_auto) = 0;
  // Reads a copy of the buffer.
  virtual int LoadBuffer(const void* buf, unsigned long size, unsigned int options = xml_parse_default,
                         _XmlEncoding encoding = enc_auto) = 0;
  // Parses in the caller's buffer, which must outlive the document's content.
  virtual int LoadBufferInplace(void* buf, unsigned long size, unsigned int options = xml_parse_default,
                                _XmlEncoding encoding = enc_auto) = 0;
  // Takes over a malloc'ed buffer (freed with free() by the document, also when loading fails).
  virtual int LoadBufferInplaceOwn(void* buf, unsigned long size, unsigned int options = xml_parse_default,
                                   _XmlEncoding encoding = enc_auto) = 0;
  virtual void GetParseResult(_XmlParseResult* result) const = 0;
  // Writes the document, compact and without declaration, as UTF-8 to an open stream.
  virtual void SaveBinary(FILE* f) const = 0;
  virtual int SaveFile(const char* path, const wchar_t* indent = L"\t", unsigned int flags = xml_format_default,
                       _XmlEncoding encoding = enc_auto) const = 0;
  virtual IXmlNode* Root() const = 0;  // the document node (its children are the top-level items)
};

class SXmlDocData;  // per-document state, kept by SXmlDoc

// The link from values to one item, shared by all values of that item and counted by them. The
// document clears it when the item leaves the tree, so no value keeps the item's address past that.
struct SXmlItemCell {
  void* item;        // the parser's record; null once gone
  SXmlDocData* doc;  // null once gone
  unsigned refs;
  bool scoped = false;  // the cell of an SXmlScopedNode: not counted, shared as an ordinary link
};

// The link a value (an attribute or a node) holds to its item: copies share it, and the last of
// them to go frees it.
class SXmlItemLink {
 public:
  SXmlItemLink() : m_cell(nullptr) {}
  SXmlItemLink(const SXmlItemLink& src);
  SXmlItemLink(SXmlItemLink&& src) noexcept : m_cell(src.m_cell) { src.m_cell = nullptr; }
  SXmlItemLink& operator=(const SXmlItemLink& src);
  SXmlItemLink& operator=(SXmlItemLink&& src) noexcept;
  ~SXmlItemLink();

 protected:
  explicit SXmlItemLink(SXmlItemCell* cell) : m_cell(cell) {}  // takes over the cell's reference
  void* Item() const { return m_cell ? m_cell->item : nullptr; }
  SXmlItemCell* m_cell;
};

class SXmlAttr : public IXmlAttr, private SXmlItemLink {
 public:
  SXmlAttr() {}
  SXmlAttr(const IXmlAttr* src);  // copy of what src designates; empty for null

  void* GetPrivPtr() const override;
  int IsEmpty() const override;
  const wchar_t* Name() const override;
  const wchar_t* Value() const override;
  int set_userdata(int data) override;
  int get_userdata() const override;
  int AsInt(int def = 0) override;
  unsigned int AsUint(int def = 0) override;
  float AsFloat(float def = 0.0f) override;
  double AsDouble(double def = 0.0) override;
  int AsBool(int def = 0) override;
  int SetName(const wchar_t* name) override;
  int SetValue(const wchar_t* value) override;
  IXmlAttr* Next() override;
  IXmlAttr* Prev() override;

  SXmlAttr next_attribute() const;
  SXmlAttr previous_attribute() const;
  bool set_name(const wchar_t* name) { return SetName(name) != 0; }
  bool set_value(const wchar_t* value) { return SetValue(value) != 0; }
  explicit operator bool() const { return !IsEmpty(); }
  bool operator==(const SXmlAttr& o) const { return Item() == o.Item(); }
  bool operator!=(const SXmlAttr& o) const { return Item() != o.Item(); }

 private:
  friend class SXmlNode;
  friend class SXmlDocData;
  SXmlAttr(void* attr, SXmlDocData* doc);
};

class SXmlNode : public IXmlNode, private SXmlItemLink {
 public:
  SXmlNode() {}
  SXmlNode(const IXmlNode* src);  // copy of what src designates; empty for null

  void ToString(IStringW* out) const override;
  void* GetPrivPtr() const override;
  int IsEmpty() const override;
  const wchar_t* Name() const override;
  const wchar_t* Value() const override;
  int set_userdata(int data) override;
  int get_userdata() const override;
  IXmlNode* AppendChild(const wchar_t* name) override;
  IXmlNode* PrependChild(const wchar_t* name) override;
  IXmlNode* AppendCopyNode(const IXmlNode* src) override;
  IXmlNode* PrependCopyNode(const IXmlNode* src) override;
  IXmlAttr* AppendAttribute(const wchar_t* name) override;
  IXmlAttr* PrependAttribute(const wchar_t* name) override;
  IXmlAttr* AppendCopyAttribute(const IXmlAttr* src) override;
  IXmlAttr* PrependCopyAttribute(const IXmlAttr* src) override;
  int RemoveAttribute(const wchar_t* name) override;
  int RemoveChild(const wchar_t* name) override;
  int RemoveAllChilden() override;
  IXmlNode* Child(const wchar_t* name, BOOL bCaseSensitive = FALSE) const override;
  IXmlNode* FirstChild() const override;
  IXmlNode* LastChild() const override;
  IXmlNode* NextSibling() const override;
  IXmlNode* NextSibling2(const wchar_t* name, BOOL bCaseSensitive = FALSE) const override;
  IXmlNode* PrevSibling() const override;
  IXmlNode* PrevSibling2(const wchar_t* name, BOOL bCaseSensitive = FALSE) const override;
  IXmlNode* Parent() const override;
  IXmlAttr* Attribute(const wchar_t* name, BOOL bCaseSensitive = FALSE) const override;
  IXmlAttr* FirstAttribute() const override;
  IXmlAttr* LastAttribute() const override;
  const wchar_t* Text() const override;
  int SetName(const wchar_t* name) override;
  int SetValue(const wchar_t* value) override;
  int SetText(const wchar_t* text) override;

  // Value navigation: absent items come back as empty values, never as errors.
  SXmlAttr attribute(const wchar_t* name, bool bCaseSensitive = false) const;
  SXmlAttr first_attribute() const;
  SXmlAttr last_attribute() const;
  SXmlNode child(const wchar_t* name, bool bCaseSensitive = false) const;
  SXmlNode first_child() const;
  SXmlNode last_child() const;
  SXmlNode next_sibling() const;
  SXmlNode next_sibling(const wchar_t* name, bool bCaseSensitive = false) const;
  SXmlNode previous_sibling() const;
  SXmlNode previous_sibling(const wchar_t* name, bool bCaseSensitive = false) const;
  SXmlNode parent() const;
  SXmlNode append_child(const wchar_t* name);
  SXmlAttr append_attribute(const wchar_t* name);
  bool set_name(const wchar_t* name) { return SetName(name) != 0; }
  bool set_value(const wchar_t* value) { return SetValue(value) != 0; }
  const wchar_t* text() const { return Text(); }
  bool is_element() const;  // an element (not text, comment, document...)
  explicit operator bool() const { return !IsEmpty(); }
  bool operator==(const SXmlNode& o) const { return Item() == o.Item(); }
  bool operator!=(const SXmlNode& o) const { return Item() != o.Item(); }

 private:
  friend class SXmlDocData;
  friend class SXmlDoc;
  friend class SXmlScopedNode;
  SXmlNode(void* node, SXmlDocData* doc);
};

class SXmlScopedNode;

// A node handed, for the length of one call, to a loader that walks a document no one else can
// reach or change meanwhile (a layout being created from its own private document). It needs
// none of the document's per-item records: its attributes, text and element children are read
// in place, each child handed to the visit as a scoped node of its own. Everything else works as
// for any SXmlNode, and a copy of it is an ordinary value. The wide texts a visit hands out are
// valid during the call that receives them.
class SXmlScopedNode : public SXmlNode {
 public:
  explicit SXmlScopedNode(const IXmlNode* node);  // empty for null or a node of no document
  ~SXmlScopedNode();
  SXmlScopedNode(const SXmlScopedNode&) = delete;
  SXmlScopedNode& operator=(const SXmlScopedNode&) = delete;

  int AttributeCount() const;
  // Whether the element has any child node (elements, text, comments...).
  bool HasChildNodes() const;
  // f(name, value) for each attribute in order.
  template <class F>
  void ForEachAttribute(F&& f) const {
    ForEachAttributeSized([&f](const wchar_t* n, size_t, const wchar_t* v, size_t) { f(n, v); });
  }
  // The same with the texts' lengths in characters: f(name, nameLength, value, valueLength).
  template <class F>
  void ForEachAttributeSized(F&& f) const {
    VisitAttributes([](void* ctx, const wchar_t* n, size_t nn, const wchar_t* v,
                       size_t vn) { (*static_cast<F*>(ctx))(n, nn, v, vn); },
                    &f);
  }
  // f(tag, child) for each child that has a name (the elements), in order.
  template <class F>
  void ForEachElement(F&& f) const {
    VisitElements([](void* ctx, const wchar_t* tag, SXmlScopedNode* c) { (*static_cast<F*>(ctx))(tag, c); }, &f);
  }
  // f(text) with the value of the first text child ("" if none).
  template <class F>
  void WithText(F&& f) const {
    VisitText([](void* ctx, const wchar_t* t) { (*static_cast<F*>(ctx))(t); }, &f);
  }

 private:
  SXmlScopedNode(void* item, SXmlDocData* doc);
  void VisitAttributes(void (*fn)(void*, const wchar_t*, size_t, const wchar_t*, size_t), void* ctx) const;
  void VisitElements(void (*fn)(void*, const wchar_t*, SXmlScopedNode*), void* ctx) const;
  void VisitText(void (*fn)(void*, const wchar_t*), void* ctx) const;

  SXmlItemCell m_scope;
};

// A reference-counted document that owns its tree. Starts with count 1.
class SXmlDoc : public TObjRefImpl<IXmlDoc> {
 public:
  SXmlDoc();
  virtual ~SXmlDoc();
  SXmlDoc(const SXmlDoc&) = delete;
  SXmlDoc& operator=(const SXmlDoc&) = delete;

  void* GetPrivPtr() const override;
  void Reset() override;
  void Copy(const IXmlDoc* src) override;
  int LoadString(const wchar_t* str, unsigned int options = xml_parse_default) override;
  int LoadFile(const char* path, unsigned int options = xml_parse_default, _XmlEncoding encoding = enc_auto) override;
  int LoadBuffer(const void* buf, unsigned long size, unsigned int options = xml_parse_default,
                 _XmlEncoding encoding = enc_auto) override;
  int LoadBufferInplace(void* buf, unsigned long size, unsigned int options = xml_parse_default,
                        _XmlEncoding encoding = enc_auto) override;
  int LoadBufferInplaceOwn(void* buf, unsigned long size, unsigned int options = xml_parse_default,
                           _XmlEncoding encoding = enc_auto) override;
  void GetParseResult(_XmlParseResult* result) const override;
  void SaveBinary(FILE* f) const override;
  int SaveFile(const char* path, const wchar_t* indent = L"\t", unsigned int flags = xml_format_default,
               _XmlEncoding encoding = enc_auto) const override;
  IXmlNode* Root() const override;

  SXmlNode root() const;
  SXmlNode first_child() const { return root().first_child(); }
  SXmlNode child(const wchar_t* name, bool bCaseSensitive = false) const { return root().child(name, bCaseSensitive); }
  // Whole document as text (UTF-8 for A, wide for W), with the given indent and save flags.
  SStringA ToStringA(const char* indent = "\t", unsigned int flags = xml_format_default) const;
  SStringW ToStringW(const wchar_t* indent = L"\t", unsigned int flags = xml_format_default) const;

 private:
  SXmlDocData* m_data;
};

}  // namespace KUVO
