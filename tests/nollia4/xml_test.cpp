#include <gtest/gtest.h>
#include <nollia4.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_dir.h"

using namespace KUVO;

namespace {

std::wstring W(const wchar_t* s) { return s ? s : L"<null>"; }

// Owns a fresh document and gives it back through Release, as callers of the interface do.
struct Doc {
  SXmlDoc* d = new SXmlDoc;
  ~Doc() { EXPECT_EQ(d->Release(), 0); }
  SXmlDoc* operator->() { return d; }
};

TEST(SXml, BuildSaveReloadAndWalk) {
  Doc doc;
  IXmlNode* root = doc->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root, doc->Root());  // the document keeps one object per node
  IXmlNode* cfg = root->AppendChild(L"config");
  ASSERT_NE(cfg, nullptr);
  cfg->AppendAttribute(L"title")->SetValue(L"caf\u00E9 \u20AC & <x>");
  cfg->AppendAttribute(L"count")->SetValue(L"42");
  cfg->PrependAttribute(L"first")->SetValue(L"1");
  IXmlNode* item = cfg->AppendChild(L"item");
  item->SetText(L"\u4E2D\u6587");
  cfg->PrependChild(L"head");
  cfg->AppendCopyNode(item);

  testsupport::TempDir dir("nollia4");
  std::string path = dir.File("roundtrip.xml");
  ASSERT_TRUE(doc->SaveFile(path.c_str(), L"  ", xml_format_default, enc_utf8));

  Doc back;
  ASSERT_TRUE(back->LoadFile(path.c_str()));
  SXmlNode c = back->root().child(L"config");
  ASSERT_FALSE(c.IsEmpty());
  EXPECT_EQ(W(c.first_attribute().Name()), L"first");
  EXPECT_EQ(W(c.attribute(L"title").Value()), L"caf\u00E9 \u20AC & <x>");
  EXPECT_EQ(c.attribute(L"count").AsInt(-1), 42);
  EXPECT_EQ(W(c.last_attribute().previous_attribute().Name()), L"title");
  EXPECT_EQ(W(c.first_child().Name()), L"head");
  SXmlNode it = c.child(L"item");
  EXPECT_EQ(W(it.Text()), L"\u4E2D\u6587");
  EXPECT_EQ(W(it.next_sibling(L"item").Text()), L"\u4E2D\u6587");
  EXPECT_TRUE(it.next_sibling(L"item").next_sibling().IsEmpty());
  EXPECT_EQ(W(c.last_child().previous_sibling(L"head").Name()), L"head");

  SStringW text;
  cfg->ToString(&text);
  EXPECT_NE(std::wstring(text.c_str()).find(L"<item>\u4E2D\u6587</item>"), std::wstring::npos);
  SStringW whole = back->ToStringW(L"", xml_format_raw | xml_format_no_declaration);
  EXPECT_EQ(std::wstring(whole.c_str()).rfind(L"<config first=\"1\" title=\"caf\u00E9 \u20AC &amp; &lt;x>\"", 0), 0u);
}

TEST(SXml, AbsentItemsAreEmptyValues) {
  Doc doc;
  ASSERT_TRUE(doc->LoadString(L"<a x='7'><b/></a>"));
  SXmlNode a = doc->root().child(L"a");
  SXmlNode none = a.child(L"zzz");
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(W(none.Name()), L"");
  EXPECT_EQ(W(none.Value()), L"");
  EXPECT_TRUE(none.first_child().IsEmpty());
  EXPECT_TRUE(none.child(L"b").next_sibling().IsEmpty());
  EXPECT_EQ(none.AppendChild(L"c"), nullptr);
  EXPECT_FALSE(none.set_userdata(3));
  EXPECT_EQ(none.get_userdata(), 0);
  EXPECT_EQ(a.Child(L"zzz"), nullptr);
  EXPECT_EQ(a.Child(nullptr), nullptr);
  EXPECT_TRUE(a.child(nullptr).IsEmpty());
  SXmlAttr missing = a.attribute(L"y");
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_EQ(missing.AsInt(-5), -5);
  EXPECT_EQ(missing.AsUint(-1), 4294967295u);
  EXPECT_EQ(missing.AsBool(1), 1);
  EXPECT_DOUBLE_EQ(missing.AsDouble(2.5), 2.5);
  EXPECT_TRUE(missing.next_attribute().IsEmpty());
  EXPECT_EQ(W(missing.Name()), L"");
  EXPECT_EQ(a.attribute(L"x").AsInt(), 7);
  EXPECT_TRUE(SXmlNode(static_cast<IXmlNode*>(nullptr)).IsEmpty());
  EXPECT_EQ(a.AppendAttribute(nullptr), nullptr);
  // an attribute cannot go on a text node, nor a child under one
  SXmlNode b = a.child(L"b");
  IXmlNode* t = b.AppendChild(L"x");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(b.SetText(L"txt"));
  IXmlNode* textNode = b.LastChild();
  ASSERT_NE(textNode, nullptr);
  EXPECT_EQ(textNode->AppendChild(L"no"), nullptr);
  EXPECT_EQ(textNode->AppendAttribute(L"no"), nullptr);
}

TEST(SXml, ParseErrorsAreReported) {
  struct Case {
    const wchar_t* text;
    _XmlStatus status;
  };
  const Case cases[] = {
      {L"<a>", xml_status_end_element_mismatch},  {L"<a b=></a>", xml_status_bad_attribute},
      {L"", xml_status_no_document_element},      {L"<a></b>", xml_status_end_element_mismatch},
      {L"<a><!-- x</a>", xml_status_bad_comment}, {L"<a>ok</a>", xml_status_ok},
  };
  for (const Case& c : cases) {
    Doc doc;
    EXPECT_EQ(doc->LoadString(c.text), c.status == xml_status_ok ? 1 : 0) << W(c.text);
    _XmlParseResult r;
    doc->GetParseResult(&r);
    EXPECT_EQ(r.status, c.status) << W(c.text);
    EXPECT_STRNE(r.description(), "");
  }
  Doc doc;
  doc->LoadString(L"<root><x a='1'/><y b=></root>");
  _XmlParseResult r;
  doc->GetParseResult(&r);
  EXPECT_EQ(r.offset, 21);  // at the bad attribute value
  EXPECT_FALSE(doc->LoadFile("/nonexistent/dir/file.xml"));
  doc->GetParseResult(&r);
  EXPECT_EQ(r.status, xml_status_file_not_found);
  EXPECT_FALSE(doc->LoadFile(nullptr));
  EXPECT_FALSE(doc->LoadBuffer(nullptr, 10));
  doc->GetParseResult(&r);
  EXPECT_EQ(r.status, xml_status_io_error);
  EXPECT_FALSE(doc->LoadString(nullptr));
  doc->GetParseResult(nullptr);
  EXPECT_FALSE(doc->SaveFile(nullptr));
}

TEST(SXml, BuffersAndEncodings) {
  Doc doc;
  // UTF-16LE bytes of <r v="é"/>
  const unsigned char u16[] = {'<', 0, 'r', 0, ' ', 0, 'v', 0, '=', 0, '"', 0, 0xE9, 0, '"', 0, '/', 0, '>', 0};
  ASSERT_TRUE(doc->LoadBuffer(u16, sizeof(u16), xml_parse_default, enc_utf16_le));
  EXPECT_EQ(W(doc->root().child(L"r").attribute(L"v").Value()), L"\u00E9");
  // an encoding number outside the known ones reads as "detect"
  const char u8[] = "<r v=\"\xC3\xA9\"/>";
  ASSERT_TRUE(doc->LoadBuffer(u8, sizeof(u8) - 1, xml_parse_default, static_cast<_XmlEncoding>(99)));
  EXPECT_EQ(W(doc->root().child(L"r").attribute(L"v").Value()), L"\u00E9");

  char inplace[] = "<in>place</in>";
  ASSERT_TRUE(doc->LoadBufferInplace(inplace, sizeof(inplace) - 1));
  EXPECT_EQ(W(doc->root().child(L"in").Text()), L"place");
  const char owned[] = "<own/>";
  void* buf = malloc(sizeof(owned));
  memcpy(buf, owned, sizeof(owned));
  ASSERT_TRUE(doc->LoadBufferInplaceOwn(buf, sizeof(owned) - 1));  // the document frees it
  EXPECT_FALSE(doc->root().child(L"own").IsEmpty());

  // a text of several megabytes arrives whole
  std::wstring big = L"<big>";
  for (int i = 0; i < 200000; i++) big += L"<i n='12345'/>";
  big += L"</big>";
  ASSERT_TRUE(doc->LoadString(big.c_str()));
  int n = 0;
  for (SXmlNode i = doc->root().child(L"big").first_child(); !i.IsEmpty(); i = i.next_sibling()) n++;
  EXPECT_EQ(n, 200000);

  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  doc->LoadString(L"<a>\u00E9</a>");
  doc->SaveBinary(f);
  doc->SaveBinary(nullptr);
  rewind(f);
  char got[64] = {0};
  size_t len = fread(got, 1, sizeof(got) - 1, f);
  fclose(f);
  EXPECT_EQ(std::string(got, len), "<a>\xC3\xA9</a>");
}

TEST(SXml, ObjectsOfRemovedItemsTurnEmpty) {
  Doc doc;
  ASSERT_TRUE(doc->LoadString(L"<r><a k='1'><deep><er/></deep></a><b/><a/></r>"));
  IXmlNode* r = doc->Root()->FirstChild();
  IXmlNode* a = r->Child(L"a");
  IXmlNode* er = a->FirstChild()->FirstChild();
  IXmlAttr* k = a->Attribute(L"k");
  ASSERT_TRUE(er && k);
  EXPECT_EQ(W(er->Name()), L"er");
  EXPECT_TRUE(r->RemoveChild(L"a"));
  EXPECT_TRUE(a->IsEmpty());
  EXPECT_TRUE(er->IsEmpty());
  EXPECT_TRUE(k->IsEmpty());
  EXPECT_EQ(W(er->Name()), L"");
  EXPECT_EQ(er->AppendChild(L"x"), nullptr);
  EXPECT_EQ(W(r->FirstChild()->Name()), L"b");  // the first "a" went, the second stays
  EXPECT_FALSE(r->RemoveChild(L"nothere"));

  IXmlAttr* added = r->AppendAttribute(L"z");
  EXPECT_TRUE(r->RemoveAttribute(L"z"));
  EXPECT_TRUE(added->IsEmpty());
  EXPECT_FALSE(r->RemoveAttribute(L"z"));

  IXmlNode* b = r->FirstChild();
  EXPECT_TRUE(r->RemoveAllChilden());
  EXPECT_TRUE(b->IsEmpty());
  EXPECT_EQ(r->FirstChild(), nullptr);

  IXmlNode* root = doc->Root();
  doc->Reset();
  EXPECT_TRUE(r->IsEmpty());
  EXPECT_TRUE(root->IsEmpty());
  EXPECT_FALSE(doc->Root()->IsEmpty());

  // a deep tree is removed without recursion
  std::wstring deep;
  for (int i = 0; i < 50000; i++) deep += L"<d>";
  for (int i = 0; i < 50000; i++) deep += L"</d>";
  ASSERT_TRUE(doc->LoadString(deep.c_str()));
  IXmlNode* d = doc->Root()->FirstChild()->FirstChild();
  EXPECT_TRUE(doc->Root()->RemoveAllChilden());
  EXPECT_TRUE(d->IsEmpty());
}

// Values hold no address of their own: they follow the item and turn empty when it goes, also
// when the document itself is gone first.
TEST(SXml, ValuesOfRemovedItemsTurnEmpty) {
  struct Case {
    const char* label;
    void (*drop)(SXmlDoc* doc);
  } cases[] = {
      {"RemoveChild", [](SXmlDoc* d) { d->root().child(L"r").RemoveChild(L"a"); }},
      {"RemoveAllChilden", [](SXmlDoc* d) { d->root().child(L"r").RemoveAllChilden(); }},
      {"Reset", [](SXmlDoc* d) { d->Reset(); }},
      {"LoadString", [](SXmlDoc* d) { d->LoadString(L"<r><a k='1'><x/></a></r>"); }},
      {"Release", [](SXmlDoc* d) { d->Release(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SXmlDoc* doc = new SXmlDoc;
    ASSERT_TRUE(doc->LoadString(L"<r><a k='1'><x/></a><b/></r>"));
    SXmlNode a = doc->root().child(L"r").child(L"a");
    SXmlNode x = a.first_child();
    SXmlAttr k = a.attribute(L"k");
    SXmlNode copy(a);
    SXmlAttr kept;
    kept = k;
    ASSERT_TRUE(a && x && k);
    IXmlNode* pooled = doc->root().child(L"r").Child(L"a");
    c.drop(doc);
    if (std::string(c.label) != "Release")
      for (int i = 0; i < 20; i++) doc->Root()->AppendChild(L"filler")->AppendAttribute(L"f");
    for (const SXmlNode* n : {&a, &x, &copy}) {
      EXPECT_TRUE(n->IsEmpty());
      EXPECT_EQ(W(n->Name()), L"");
      EXPECT_EQ(W(n->Value()), L"");
      EXPECT_EQ(W(n->Text()), L"");
      EXPECT_EQ(n->GetPrivPtr(), nullptr);
      EXPECT_FALSE(n->first_child());
      EXPECT_FALSE(n->parent());
      EXPECT_FALSE(n->next_sibling());
      EXPECT_FALSE(n->attribute(L"k"));
      EXPECT_EQ(n->FirstChild(), nullptr);
    }
    for (SXmlAttr* at : {&k, &kept}) {
      EXPECT_TRUE(at->IsEmpty());
      EXPECT_EQ(W(at->Name()), L"");
      EXPECT_EQ(at->AsInt(-1), -1);
      EXPECT_FALSE(at->next_attribute());
      EXPECT_FALSE(at->SetValue(L"v"));
    }
    EXPECT_FALSE(a.SetName(L"n"));
    EXPECT_EQ(a.AppendChild(L"n"), nullptr);
    EXPECT_FALSE(a.set_userdata(1));
    EXPECT_TRUE(a == x);  // both empty
    if (std::string(c.label) != "Release") {
      EXPECT_TRUE(SXmlNode(pooled).IsEmpty());
      EXPECT_EQ(doc->Release(), 0);
    }
  }
}

// Values of items that stay are untouched by removals elsewhere, and can be reassigned freely.
TEST(SXml, ValuesOfKeptItemsSurviveRemovals) {
  Doc doc;
  ASSERT_TRUE(doc->LoadString(L"<r><a k='1' m='2'/><b/></r>"));
  SXmlNode r = doc->root().child(L"r");
  SXmlNode b = r.child(L"b");
  SXmlAttr m = r.child(L"a").attribute(L"m");
  SXmlAttr k = r.child(L"a").first_attribute();
  EXPECT_TRUE(r.child(L"a").RemoveAttribute(L"k"));
  EXPECT_TRUE(k.IsEmpty());
  EXPECT_EQ(W(m.Value()), L"2");
  EXPECT_FALSE(m.previous_attribute());
  EXPECT_TRUE(r.RemoveChild(L"a"));
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(W(b.Name()), L"b");
  EXPECT_FALSE(b.previous_sibling());
  EXPECT_TRUE(b.parent() == r);
  SXmlNode walk = r;
  walk = walk.first_child();  // assigned from a value taken from itself
  EXPECT_TRUE(walk == b);
  walk = std::move(b);
  EXPECT_EQ(W(walk.Name()), L"b");
  SXmlNode root = doc->root();
  root.AppendChild(L"c");
  EXPECT_EQ(W(root.last_child().Name()), L"c");
}

TEST(SXml, NamesUserDataAndLookups) {
  Doc doc;
  ASSERT_TRUE(doc->LoadString(L"<language name='\u00E9'><Item/><item/></language>"));
  IXmlNode* root = doc->Root();
  EXPECT_EQ(root->Child(L"LANGUAGE", TRUE), nullptr);
  IXmlNode* lang = root->Child(L"LANGUAGE", FALSE);
  ASSERT_NE(lang, nullptr);
  EXPECT_EQ(lang, root->Child(L"language", TRUE));
  EXPECT_EQ(W(lang->FirstChild()->Name()), L"Item");
  EXPECT_EQ(W(SXmlNode(lang).child(L"item", true).Name()), L"item");
  EXPECT_EQ(W(SXmlNode(lang).child(L"ITEM").Name()), L"Item");
  EXPECT_EQ(W(lang->Attribute(L"NAME")->Value()), L"\u00E9");
  EXPECT_EQ(lang->Attribute(L"NAME", TRUE), nullptr);

  // a name's text stays put while it is unchanged
  const wchar_t* n1 = lang->Name();
  SXmlNode copy(lang);
  EXPECT_EQ(copy.Name(), n1);
  EXPECT_TRUE(copy.set_name(L"lang2"));
  EXPECT_EQ(W(lang->Name()), L"lang2");

  // user data belongs to the item, whichever handle set it
  EXPECT_TRUE(copy.set_userdata(77));
  EXPECT_EQ(lang->get_userdata(), 77);
  SXmlAttr attr = copy.attribute(L"name");
  attr.set_userdata(-3);
  EXPECT_EQ(lang->FirstAttribute()->get_userdata(), -3);
  EXPECT_EQ(SXmlNode(lang).first_child().get_userdata(), 0);

  EXPECT_EQ(W(lang->Parent()->Name()), L"");  // the document node
  EXPECT_EQ(doc->Root()->Parent(), nullptr);
  IXmlAttr* a = lang->FirstAttribute();
  EXPECT_EQ(a->Next(), nullptr);
  EXPECT_EQ(a->Prev(), nullptr);
  SXmlAttr fromIface(a);
  EXPECT_TRUE(fromIface == attr);
  EXPECT_EQ(SXmlNode(lang).first_child().NextSibling2(L"ITEM"), lang->LastChild());
  EXPECT_EQ(SXmlNode(lang).last_child().PrevSibling2(L"item", TRUE), nullptr);

  struct Case {
    const wchar_t* value;
    int asInt;
    unsigned asUint;
    int asBool;
  };
  const Case cases[] = {{L"12", 12, 12u, 1}, {L"-1", -1, 0u, 0},    {L"4294967295", 2147483647, 4294967295u, 0},
                        {L"true", 0, 0u, 1}, {L"0x10", 16, 16u, 0}, {L"no", 0, 0u, 0}};
  for (const Case& c : cases) {
    a->SetValue(c.value);
    EXPECT_EQ(a->AsInt(99), c.asInt) << W(c.value);
    EXPECT_EQ(a->AsUint(99), c.asUint) << W(c.value);
    EXPECT_EQ(a->AsBool(0), c.asBool) << W(c.value);
  }
}

TEST(SXml, CopiesAreDeepAndCounted) {
  Doc src;
  ASSERT_TRUE(src->LoadString(L"<a><b v='1'/></a>"));
  Doc dst;
  dst->Copy(src.d);
  dst->root().child(L"a").child(L"b").attribute(L"v").set_value(L"2");
  EXPECT_EQ(W(src->root().child(L"a").child(L"b").attribute(L"v").Value()), L"1");
  EXPECT_EQ(W(dst->root().child(L"a").child(L"b").attribute(L"v").Value()), L"2");
  dst->Copy(dst.d);
  dst->Copy(nullptr);
  EXPECT_FALSE(dst->root().child(L"a").IsEmpty());

  // copying nodes and attributes across documents
  IXmlNode* a = dst->root().child(L"a").AppendCopyNode(src->Root()->FirstChild());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(W(SXmlNode(a).child(L"b").attribute(L"v").Value()), L"1");
  IXmlAttr* v = dst->Root()->FirstChild()->PrependCopyAttribute(src->root().child(L"a").child(L"b").FirstAttribute());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(W(v->Name()), L"v");
  EXPECT_EQ(dst->Root()->AppendCopyNode(nullptr), nullptr);

  SXmlDoc* counted = new SXmlDoc;
  EXPECT_EQ(counted->AddRef(), 2);
  EXPECT_EQ(counted->Release(), 1);
  EXPECT_EQ(counted->Release(), 0);  // deleted here
}

}  // namespace

namespace {

// Texts handed out follow their item's changes, stay put while the text does, and never spill
// into a neighbour's text.
TEST(SXml, KeptTextsFollowChanges) {
  Doc doc;
  IXmlNode* el = doc->Root()->AppendChild(L"el");
  IXmlAttr* a = el->AppendAttribute(L"a");
  IXmlAttr* b = el->AppendAttribute(L"b");
  ASSERT_TRUE(b->SetValue(L"neighbour"));
  const wchar_t* kept = b->Value();
  const wchar_t* steps[] = {L"",   L"x", L"longer than before", L"caf\u00E9 \u4E2D",
                            L"sh", L"",  L"a\U0001F600b",       L"plain again, and longer than every earlier value"};
  for (const wchar_t* v : steps) {
    ASSERT_TRUE(a->SetValue(v));
    const wchar_t* got = a->Value();
    EXPECT_EQ(W(got), v);
    EXPECT_EQ(a->Value(), got);  // unchanged text: the same pointer
    EXPECT_EQ(b->Value(), kept);
    EXPECT_EQ(W(kept), L"neighbour");
  }
  ASSERT_TRUE(a->SetName(L"n\u00E4me"));
  EXPECT_EQ(W(a->Name()), L"n\u00E4me");
  EXPECT_EQ(W(b->Name()), L"b");
}

// Many items' texts (more than one block of them) read back right, also after a reload.
TEST(SXml, ManyItemsTextsReadBack) {
  std::wstring xml = L"<r>";
  for (int i = 0; i < 3000; i++)
    xml += L"<e k" + std::to_wstring(i) + L"=\"value number " + std::to_wstring(i) + L"\">t" + std::to_wstring(i) +
           L"</e>";
  xml += L"</r>";
  Doc doc;
  for (int load = 0; load < 2; load++) {
    ASSERT_TRUE(doc->LoadString(xml.c_str()));
    std::vector<const wchar_t*> values;
    int i = 0;
    for (IXmlNode* e = doc->Root()->FirstChild()->FirstChild(); e; e = e->NextSibling(), i++) {
      IXmlAttr* at = e->FirstAttribute();
      ASSERT_NE(at, nullptr);
      ASSERT_EQ(W(at->Name()), L"k" + std::to_wstring(i));
      ASSERT_EQ(W(e->Text()), L"t" + std::to_wstring(i));
      values.push_back(at->Value());
    }
    ASSERT_EQ(i, 3000);
    for (i = 0; i < 3000; i++) ASSERT_EQ(W(values[i]), L"value number " + std::to_wstring(i));
  }
}

}  // namespace

// A loader's scoped node reads its element in place; copies taken from it are ordinary values
// that follow removals and outlive the document.
TEST(SXml, ScopedNodesReadInPlaceAndCopyAsOrdinaryValues) {
  const std::wstring longValue(300, L'x');
  const std::wstring xml =
      L"<a id=\"1\" note=\"d\u00e9j\u00e0\" long=\"" + longValue + L"\">lead<b/>mid<c k=\"v\"/><!--x--></a>";
  SXmlDoc* doc = new SXmlDoc;
  ASSERT_TRUE(doc->LoadString(xml.c_str()));
  SXmlNode kept;
  {
    SXmlScopedNode top(doc->Root()->FirstChild());
    EXPECT_EQ(W(top.Name()), L"a");  // the interface still answers

    EXPECT_EQ(top.AttributeCount(), 3);
    std::vector<std::wstring> attrs;
    top.ForEachAttribute([&](const wchar_t* n, const wchar_t* v) { attrs.push_back(std::wstring(n) + L"=" + v); });
    EXPECT_EQ(attrs, (std::vector<std::wstring>{L"id=1", L"note=d\u00e9j\u00e0", L"long=" + longValue}));
    std::wstring text;
    top.WithText([&](const wchar_t* t) { text = t; });
    EXPECT_EQ(text, L"lead");

    std::vector<std::wstring> tags;
    top.ForEachElement([&](const wchar_t* tag, SXmlScopedNode* child) {
      tags.push_back(tag);
      std::wstring none = L"?";
      child->WithText([&](const wchar_t* t) { none = t; });
      EXPECT_EQ(none, L"");
      if (tags.size() == 2) kept = *child;  // a copy: an ordinary value
    });
    EXPECT_EQ(tags, (std::vector<std::wstring>{L"b", L"c"}));
  }
  EXPECT_EQ(W(kept.Name()), L"c");
  EXPECT_EQ(W(kept.attribute(L"k").Value()), L"v");
  SXmlNode copy(static_cast<const IXmlNode*>(&kept));
  EXPECT_TRUE(doc->Root()->FirstChild()->RemoveChild(L"c"));
  EXPECT_TRUE(kept.IsEmpty());
  EXPECT_TRUE(copy.IsEmpty());

  SXmlNode b;
  {
    SXmlScopedNode top(doc->Root()->FirstChild());
    top.ForEachElement([&](const wchar_t*, SXmlScopedNode* child) { b = SXmlNode(static_cast<IXmlNode*>(child)); });
  }
  EXPECT_EQ(W(b.Name()), L"b");
  EXPECT_EQ(doc->Release(), 0);
  EXPECT_TRUE(b.IsEmpty());  // outlived its document

  SXmlScopedNode none(nullptr);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.AttributeCount(), 0);
  int calls = 0;
  none.ForEachElement([&](const wchar_t*, SXmlScopedNode*) { calls++; });
  none.ForEachAttribute([&](const wchar_t*, const wchar_t*) { calls++; });
  EXPECT_EQ(calls, 0);
}

namespace {

// The number of attributes `node` hands out.
size_t SizedAttributesCount(const SXmlScopedNode& node) {
  size_t count = 0;
  node.ForEachAttributeSized([&](const wchar_t*, size_t, const wchar_t*, size_t) { count++; });
  return count;
}

}  // namespace

// Whether an element has child nodes is told right for each child in turn (one scoped node serves
// them all), asked before or after reading its attributes, and with none, few or many of them.
TEST(SXml, ScopedNodesTellWhichElementsHaveChildNodes) {
  std::wstring many;
  for (int i = 0; i < 20; i++) many += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i) + L"\"";
  const std::wstring xml = L"<r><e/><e k=\"v\"/><e k=\"v\">text</e><e><c/></e><e" + many + L"><!--x--></e><e" + many +
                           L"/><e>t</e><e k=\"v\"/></r>";
  const bool expected[] = {false, false, true, true, true, false, true, false};
  SXmlDoc* doc = new SXmlDoc;
  ASSERT_TRUE(doc->LoadString(xml.c_str(), xml_parse_default | xml_parse_comments));
  for (bool attributesFirst : {true, false}) {
    SXmlScopedNode top(doc->Root()->FirstChild());
    size_t i = 0;
    top.ForEachElement([&](const wchar_t*, SXmlScopedNode* child) {
      ASSERT_LT(i, sizeof expected / sizeof expected[0]);
      const size_t attributes = static_cast<size_t>(child->AttributeCount());
      if (attributesFirst) EXPECT_EQ(SizedAttributesCount(*child), attributes);
      EXPECT_EQ(child->HasChildNodes(), expected[i]) << "element " << i;
      EXPECT_EQ(SizedAttributesCount(*child), attributes);
      EXPECT_EQ(child->HasChildNodes(), expected[i]) << "element " << i << ", asked again";
      i++;
    });
    EXPECT_EQ(i, sizeof expected / sizeof expected[0]);
    EXPECT_TRUE(top.HasChildNodes());
  }
  EXPECT_FALSE(SXmlScopedNode(nullptr).HasChildNodes());
  EXPECT_EQ(doc->Release(), 0);
}

namespace {

// Every attribute of `node` as "name=value", checking the lengths handed along.
std::vector<std::wstring> SizedAttributes(const SXmlScopedNode& node) {
  std::vector<std::wstring> out;
  node.ForEachAttributeSized([&](const wchar_t* n, size_t nn, const wchar_t* v, size_t vn) {
    EXPECT_EQ(nn, wcslen(n));
    EXPECT_EQ(vn, wcslen(v));
    out.push_back(std::wstring(n) + L"=" + v);
  });
  return out;
}

std::wstring Escaped(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) out += c == L'&' ? L"&amp;" : c == L'"' ? L"&quot;" : std::wstring(1, c);
  return out;
}

}  // namespace

// Texts of every length and kind come out whole, with their lengths, in order; the names and
// tags handed out stay as they were while the walk goes on below them.
TEST(SXml, ScopedNodesConvertEveryKindOfText) {
  const std::vector<std::pair<std::wstring, std::wstring>> attrs = {
      {L"a", L""},
      {L"id", L"7"},
      {L"abcdefg", std::wstring(15, L'x')},   // the longest kept name; one block less a byte
      {L"abcdefgh", std::wstring(16, L'y')},  // a name just too long to keep; a whole block
      {L"n\u00e4me", std::wstring(17, L'z')},
      {L"very_long_attribute_name", std::wstring(63, L'q')},
      {L"b", std::wstring(64, L'r')},
      {L"c", std::wstring(65, L's')},
      {L"d", std::wstring(300, L't')},
      {L"e", L"\u00e9t\u00e9"},
      {L"f", std::wstring(20, L'u') + L"\u20ac"},  // not ASCII in the second block
      {L"g", std::wstring(100, L'\u4e2d')},
      {L"h", L"a & \"b\""},
      {L"i", std::wstring(7, L'w')},  // ends within the first half of a block
      {L"j", std::wstring(8, L'w')},  // ends just past it
  };
  std::wstring few = L"<few", many = L"<many";
  for (size_t i = 0; i < attrs.size(); i++) {
    std::wstring a = L" " + attrs[i].first + L"=\"" + Escaped(attrs[i].second) + L"\"";
    if (i < 8) few += a;  // the first eight on a shorter element
    many += a;
  }
  std::wstring xml = L"<top>" + few + L"/>" + many + L"/>";
  // Children with long texts (more than the buffer's first chunk) and more distinct short names
  // than are kept, below a parent whose tag must not change meanwhile.
  xml += L"<parent_tag>";
  for (int i = 0; i < 100; i++)
    xml += L"<c" + std::to_wstring(i) + L" k" + std::to_wstring(i) + L"=\"" + std::wstring(2000, L'v') + L"\" k" +
           std::to_wstring(i) + L"b=\"" + std::to_wstring(i) + L"\"/>";
  xml += L"</parent_tag></top>";
  Doc doc;
  ASSERT_TRUE(doc->LoadString(xml.c_str()));

  std::vector<std::wstring> expect;
  for (auto& a : attrs) expect.push_back(a.first + L"=" + a.second);
  SXmlScopedNode top(doc->Root()->FirstChild());
  int elements = 0;
  top.ForEachElement([&](const wchar_t* tag, SXmlScopedNode* child) {
    const std::wstring tagCopy = tag;
    if (tagCopy == L"few") {
      EXPECT_EQ(child->AttributeCount(), 8);
      EXPECT_EQ(SizedAttributes(*child), std::vector<std::wstring>(expect.begin(), expect.begin() + 8));
      EXPECT_EQ(SizedAttributes(*child), std::vector<std::wstring>(expect.begin(), expect.begin() + 8));  // again
    } else if (tagCopy == L"many") {
      EXPECT_EQ(child->AttributeCount(), (int)attrs.size());
      EXPECT_EQ(SizedAttributes(*child), expect);
    } else {
      int i = 0;
      child->ForEachElement([&](const wchar_t* inner, SXmlScopedNode* c) {
        const std::wstring innerCopy = inner;
        std::vector<std::wstring> got = SizedAttributes(*c);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], L"k" + std::to_wstring(i) + L"=" + std::wstring(2000, L'v'));
        EXPECT_EQ(got[1], L"k" + std::to_wstring(i) + L"b=" + std::to_wstring(i));
        EXPECT_EQ(innerCopy, L"c" + std::to_wstring(i));
        EXPECT_EQ(W(inner), innerCopy);  // unchanged by its attributes' texts
        i++;
      });
      EXPECT_EQ(i, 100);
    }
    EXPECT_EQ(W(tag), tagCopy);  // unchanged by everything converted below it
    elements++;
  });
  EXPECT_EQ(elements, 3);
}

// Texts that end at the end of readable memory are read without touching what lies beyond.
TEST(SXml, ScopedNodesReadTextsThatEndAtTheEndOfMemory) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  char* mem = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(mem + page, page, PROT_NONE), 0);
  for (size_t size = 0; size <= 40; size++) {
    SCOPED_TRACE(size);
    const std::string value(size, 'x');
    const std::string xml = "<abc id=\"1\" v=\"" + value + "\" w=\"" + value + "\"></abc>";
    char* at = mem + page - xml.size();  // the document ends where the readable memory does
    memcpy(at, xml.data(), xml.size());
    Doc doc;
    ASSERT_TRUE(doc->LoadBufferInplace(at, xml.size(), xml_parse_default, enc_utf8));
    SXmlScopedNode node(doc->Root()->FirstChild());
    const std::wstring wide(size, L'x');
    EXPECT_EQ(SizedAttributes(node), (std::vector<std::wstring>{L"id=1", L"v=" + wide, L"w=" + wide}));
    EXPECT_EQ(W(node.Name()), L"abc");
  }
  munmap(mem, 2 * page);
}

// Elements in a row mostly give the same names in the same order; names that differ from the
// one met at the same place before (by a byte, by their length, by an end past the kept ones)
// still come out as they are, and so do tags.
TEST(SXml, ScopedNodesTellApartNamesMetAtTheSamePlace) {
  const std::vector<std::vector<std::wstring>> rows = {
      {L"id", L"name", L"pos", L"text"},
      {L"id", L"name", L"pos", L"text"},
      {L"ie", L"nam", L"posx", L"text2"},   // a byte off, one shorter, one longer
      {L"abcdefg", L"abcdefgh", L"i", L""},  // the longest kept name, then its longer twin
      {L"abcdefgh", L"abcdefg", L"\u00e9", L"id"},
      {L"id", L"name", L"pos", L"text"},
  };
  const std::vector<std::wstring> tags = {L"button", L"button", L"buttons", L"butto", L"b\u00e9", L"button"};
  std::wstring xml = L"<top>";
  for (size_t r = 0; r < rows.size(); r++) {
    xml += L"<" + tags[r];
    for (size_t i = 0; i < rows[r].size(); i++)
      if (!rows[r][i].empty()) xml += L" " + rows[r][i] + L"=\"" + std::to_wstring(i) + L"\"";
    xml += L"/>";
  }
  xml += L"</top>";
  Doc doc;
  ASSERT_TRUE(doc->LoadString(xml.c_str()));
  // One name left out of the parsed row is given here, empty: the walk goes on past it.
  IXmlNode* row3 = doc->Root()->FirstChild()->FirstChild()->NextSibling()->NextSibling()->NextSibling();
  ASSERT_NE(row3, nullptr);
  ASSERT_NE(row3->AppendAttribute(L"x"), nullptr);
  row3->AppendAttribute(L"y")->SetValue(L"3");
  ASSERT_TRUE(row3->Attribute(L"x")->SetName(L""));
  ASSERT_TRUE(row3->Attribute(L"x", TRUE) == nullptr);

  SXmlScopedNode top(doc->Root()->FirstChild());
  size_t r = 0;
  std::vector<SXmlNode> copies;
  top.ForEachElement([&](const wchar_t* tag, SXmlScopedNode* child) {
    ASSERT_LT(r, rows.size());
    EXPECT_EQ(W(tag), tags[r]);
    std::vector<std::wstring> expect;
    for (size_t i = 0; i < rows[r].size(); i++)
      if (!rows[r][i].empty()) expect.push_back(rows[r][i] + L"=" + std::to_wstring(i));
    if (r == 3) {
      expect.push_back(L"=");
      expect.push_back(L"y=3");
    }
    EXPECT_EQ(SizedAttributes(*child), expect) << "row " << r;
    copies.emplace_back(static_cast<IXmlNode*>(child));
    r++;
  });
  EXPECT_EQ(r, rows.size());
  // Each copy stays with its own element, though the walk handed them all out in one place.
  ASSERT_EQ(copies.size(), rows.size());
  for (size_t i = 0; i < copies.size(); i++) EXPECT_EQ(W(copies[i].Name()), tags[i]);
}

// Names and tags that end at the end of readable memory, after the same ones earlier on, are read
// without touching what lies beyond.
TEST(SXml, ScopedNodesReadNamesThatEndAtTheEndOfMemory) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  char* mem = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(mem + page, page, PROT_NONE), 0);
  for (size_t size = 0; size <= 10; size++) {
    SCOPED_TRACE(size);
    const std::string value(size, 'x');
    // The last name is the row's last few bytes; the last tag ends the document.
    const std::string xml = "<ab k=\"1\"/><ab k=\"" + value + "\"/><ab" + std::string(size, ' ') + "/>";
    char* at = mem + page - xml.size();
    memcpy(at, xml.data(), xml.size());
    Doc doc;
    ASSERT_TRUE(doc->LoadBufferInplace(at, xml.size(), xml_parse_default | xml_parse_fragment, enc_utf8));
    SXmlScopedNode node(doc->Root());
    std::vector<std::wstring> got;
    node.ForEachElement([&](const wchar_t* tag, SXmlScopedNode* child) {
      got.push_back(tag);
      for (auto& a : SizedAttributes(*child)) got.push_back(a);
    });
    EXPECT_EQ(got, (std::vector<std::wstring>{L"ab", L"k=1", L"ab", L"k=" + std::wstring(size, L'x'), L"ab"}));
  }
  munmap(mem, 2 * page);
}

// Elements among text and CDATA are walked in order, each with its attributes (names, values of
// every kind, many of them) and whether it has child nodes.
TEST(SXml, ScopedNodesReadElementsAmongTextAndCData) {
  std::wstring xml = L"<top>lead<empty/><![CDATA[raw]]><text>words</text> tail <one id=\"7\"/><kinds a=\"\" b=\"\u00e4\u00f6\" c=\"" +
                     std::wstring(300, L'x') + L"\" d=\"a &amp; b\"><inner e=\"1\"/></kinds><many";
  for (int i = 0; i < 19; i++) xml += L" k" + std::to_wstring(i) + L"=\"" + std::wstring(i, L'v') + L"\"";
  xml += L"/></top>";
  Doc doc;
  ASSERT_TRUE(doc->LoadString(xml.c_str()));
  std::vector<std::wstring> read;
  SXmlScopedNode top(doc->Root()->FirstChild());
  top.ForEachElement([&](const wchar_t* tag, SXmlScopedNode* child) {
    read.push_back(tag);
    for (const std::wstring& a : SizedAttributes(*child)) read.push_back(a);
    read.push_back(child->HasChildNodes() ? L"(children)" : L"(none)");
  });
  // A tag, each attribute, and whether there are child nodes.
  ASSERT_EQ(read.size(), 2u + 2u + 3u + 6u + 21u);
  EXPECT_EQ(read[0], L"empty");
  EXPECT_EQ(read[1], L"(none)");
  EXPECT_EQ(read[3], L"(children)");  // its text
  EXPECT_EQ(read[5], L"id=7");
  EXPECT_EQ(read[8], L"a=");
  EXPECT_EQ(read[9], L"b=\u00e4\u00f6");
  EXPECT_EQ(read[10], L"c=" + std::wstring(300, L'x'));
  EXPECT_EQ(read[11], L"d=a & b");
  EXPECT_EQ(read[12], L"(children)");
  EXPECT_EQ(read[13], L"many");
  EXPECT_EQ(read[14 + 18], L"k18=" + std::wstring(18, L'v'));
  EXPECT_EQ(read.back(), L"(none)");
}
