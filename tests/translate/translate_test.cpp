// The translator component: the XML translation format, lookups, the length rules of tr and the
// manager's install, uninstall and language selection.
#include <gtest/gtest.h>
#include <kuvo4/IKuvoFactory.h>
#include <kuvo4/SApplication.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "Translator.h"
#include "TranslatorMgr.h"
#include "temp_dir.h"

using namespace KUVO;
using lingora::Translator;
using lingora::TranslatorMgr;

namespace {

const wchar_t kZh[] =
    L"<root><language name='zh-CN' guid='{6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001}'>"
    L"<font face='SimSun' size='12'/>"
    L"<context name='dlg_main'>"
    L"<message><source>OK</source><translation>\u786e\u5b9a</translation></message>"
    L"<message><source>Open</source><translation>\u6253\u5f00 main</translation></message>"
    L"<message><source>Todo</source><translation/></message>"
    L"</context>"
    L"<context name='dlg_other'>"
    L"<message><source>Open</source><translation>\u6253\u5f00 other</translation></message>"
    L"<message><source>Only</source><translation>only-other</translation></message>"
    L"</context>"
    L"<message><source>Cancel</source><translation>\u53d6\u6d88</translation></message>"
    L"<message><source>Open</source><translation>\u6253\u5f00 global</translation></message>"
    L"</language></root>";

// A loaded document whose "language" element can be handed to Load.
class Doc {
 public:
  explicit Doc(const wchar_t* xml) { EXPECT_TRUE(m_doc.LoadString(xml)); }
  // The returned node belongs to m_doc, so it is valid only while this Doc lives.
  IXmlNode* Lang() { return m_doc.Root()->Child(L"root")->Child(L"language"); }

 private:
  SXmlDoc m_doc;
};

Translator* Load(const wchar_t* xml) {
  // The document is destroyed when Load returns, so the tests below rely on the translator keeping
  // what it needs from the node.
  Doc doc(xml);
  auto* t = new Translator();
  EXPECT_TRUE(t->Load(doc.Lang(), LD_XML));
  return t;
}

// The translation of `src` by a translator or a manager, by the two-pass length rule.
template <class T>
std::wstring Tr(const T* t, const wchar_t* src, const wchar_t* ctx) {
  SStringW s(src), c(ctx ? ctx : L"");
  // First pass: a null buffer of size 0 asks for the length.
  int n = t->tr(&s, ctx ? &c : nullptr, nullptr, 0);
  if (n <= 0) return L"<none>";
  // The buffer has exactly n characters and no room for a terminator, which the exact-size case of
  // BufferLengthRules shows tr accepts.
  std::wstring out(n, L'?');
  // The second pass must report the same length.
  EXPECT_EQ(t->tr(&s, ctx ? &c : nullptr, &out[0], n), n);
  return out;
}

std::string GuidText(const GUID& g) {
  char buf[64];
  // Uppercase hex without braces, with Data4's first two bytes before the last hyphen, so any
  // accepted spelling of one guid gives the same text.
  snprintf(buf, sizeof(buf), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3, g.Data4[0],
           g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

TEST(GuidTest, ParsesWithAndWithoutBracesAndRejectsTheRest) {
  struct Case {
    const wchar_t* text;
    const char* expect;  // nullptr: rejected
  };
  // Accepted with or without braces and in either case. Rejected are an unmatched brace, a non-hex
  // digit, a misplaced hyphen, an empty text and null.
  const Case cases[] = {
      {L"{6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001}", "6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001"},
      {L"6e1d3c1a-6b3f-4c0b-9a43-2d7e1f00a001", "6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001"},
      {L"{6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001", nullptr},
      {L"6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A0G1", nullptr},
      {L"6E1D3C1A6B3F-4C0B-9A43-2D7E1F00A0011", nullptr},
      {L"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    GUID g;
    bool ok = lingora::ParseGuid(c.text, g);
    EXPECT_EQ(ok, c.expect != nullptr) << (c.text ? SStrCpCvt::CvtW2A(c.text, CP_UTF8).c_str() : "null");
    if (ok && c.expect) EXPECT_EQ(GuidText(g), c.expect);
  }
  // Memory order of the bytes is the usual little-endian GUID layout.
  GUID g;
  ASSERT_TRUE(lingora::ParseGuid(L"{00010203-0405-0607-0809-0A0B0C0D0E0F}", g));
  // Data1 0x00010203 is stored as 3,2,1,0, and Data2 and Data3 likewise swap their two bytes.
  // Data4's eight bytes keep their order.
  const unsigned char expect[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(std::memcmp(&g, expect, 16), 0);
}

TEST(TranslatorTest, LooksUpByContextWithFallbacks) {
  Translator* t = Load(kZh);
  struct Case {
    const wchar_t* src;
    const wchar_t* ctx;
    std::wstring expect;
  };
  const Case cases[] = {
      {L"OK", L"dlg_main", L"\u786e\u5b9a"},
      {L"Open", L"dlg_main", L"\u6253\u5f00 main"},
      {L"Open", L"dlg_other", L"\u6253\u5f00 other"},
      {L"Open", L"dlg_unknown", L"\u6253\u5f00 global"},  // unknown context: the context-less ones
      {L"Open", nullptr, L"\u6253\u5f00 global"},         // no context: context-less first
      {L"Open", L"", L"\u6253\u5f00 global"},
      {L"OK", nullptr, L"\u786e\u5b9a"},  // then every context in order
      {L"Only", nullptr, L"only-other"},
      {L"OK", L"dlg_other", L"<none>"},  // a named context does not search others
      {L"Cancel", L"dlg_main", L"\u53d6\u6d88"},
      {L"Todo", L"dlg_main", L"<none>"},  // empty translation is no translation
      {L"Missing", nullptr, L"<none>"},
      {L"ok", L"dlg_main", L"<none>"},  // sources match exactly
  };
  for (const Case& c : cases) EXPECT_EQ(Tr(t, c.src, c.ctx), c.expect) << SStrCpCvt::CvtW2A(c.src, CP_UTF8).c_str();
  // A null source gives 0.
  EXPECT_EQ(t->tr(nullptr, nullptr, nullptr, 0), 0);
  t->Release();
}

TEST(TranslatorTest, BufferLengthRules) {
  Translator* t = Load(kZh);
  SStringW src(L"Cancel");  // two characters
  wchar_t buf[8];
  struct Case {
    int size;
    int result;
    const wchar_t* text;  // what the buffer holds after the call
  };
  // Size 2 writes the two characters without a terminator, so the buffer reads as those two
  // followed by the five leftover x. Sizes 1 and 0 give -1.
  const Case cases[] = {
      {8, 2, L"\u53d6\u6d88"},       // room for the terminator
      {2, 2, L"\u53d6\u6d88xxxxx"},  // exact: the text without terminator
      {1, -1, L"xxxxxxx"},           // too small: untouched
      {0, -1, L"xxxxxxx"},
  };
  for (const Case& c : cases) {
    // Resets all eight characters, terminator included, so each case starts from the same buffer.
    std::wmemcpy(buf, L"xxxxxxx", 8);
    EXPECT_EQ(t->tr(&src, nullptr, buf, c.size), c.result) << c.size;
    EXPECT_EQ(std::wstring(buf), c.text) << c.size;
  }
  // Only a null buffer asks for the length: size 0 with a real buffer gave -1 above, here it gives
  // 2.
  EXPECT_EQ(t->tr(&src, nullptr, nullptr, 0), 2);
  SStringW none(L"Missing");
  std::wmemcpy(buf, L"xxxxxxx", 8);
  // A missing source gives 0 and writes nothing.
  EXPECT_EQ(t->tr(&none, nullptr, buf, 8), 0);
  EXPECT_EQ(std::wstring(buf), L"xxxxxxx");
  t->Release();
}

TEST(TranslatorTest, NameGuidAndFont) {
  struct Case {
    const wchar_t* fontXml;
    const wchar_t* font;
  };
  // Attributes are formatted as "face:X,size:N", element text is taken as it stands, and a
  // language with no font element empties the string that held "old".
  const Case cases[] = {
      {L"<font face='SimSun' size='12'/>", L"face:SimSun,size:12"},
      {L"<font>face:Arial,size:9</font>", L"face:Arial,size:9"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    std::wstring xml = std::wstring(L"<root><language name='fr'>") + c.fontXml + L"</language></root>";
    Translator* t = Load(xml.c_str());
    SStringW font(L"old");
    t->getFontInfo(&font);
    EXPECT_EQ(std::wstring(font.c_str()), c.font);
    t->Release();
  }

  Translator* t = Load(kZh);
  SStringA name;
  t->GetName(&name);
  EXPECT_STREQ(name.c_str(), "zh-CN");
  // NameEqual compares exactly: a case difference, a longer name or null all fail.
  SStringA same("zh-CN"), other("zh-cn"), longer("zh-CN2");
  EXPECT_TRUE(t->NameEqual(&same));
  EXPECT_FALSE(t->NameEqual(&other));
  EXPECT_FALSE(t->NameEqual(&longer));
  EXPECT_FALSE(t->NameEqual(nullptr));
  EXPECT_EQ(GuidText(t->guid()), "6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001");
  t->Release();

  // Without a guid attribute each translator gets an identity of its own.
  Translator* a = Load(L"<root><language name='x'/></root>");
  Translator* b = Load(L"<root><language name='x'/></root>");
  GUID ga = a->guid(), gb = b->guid();
  EXPECT_NE(std::memcmp(&ga, &gb, sizeof(GUID)), 0);
  a->Release();
  b->Release();
}

// The bad document is rejected for its guid even though it holds a name and a translation. A zero
// flag, a null node and an empty node are rejected too, and after all four the zh-CN content and
// name are still there.
TEST(TranslatorTest, FailedLoadKeepsEarlierContent) {
  Translator* t = Load(kZh);
  Doc bad(
      L"<root><language name='de' guid='not-a-guid'><message><source>OK</source>"
      L"<translation>Ja</translation></message></language></root>");
  Doc good(L"<root><language name='de'/></root>");
  EXPECT_FALSE(t->Load(bad.Lang(), LD_XML));
  EXPECT_FALSE(t->Load(good.Lang(), 0));
  EXPECT_FALSE(t->Load(nullptr, LD_XML));
  SXmlNode empty;
  EXPECT_FALSE(t->Load(&empty, LD_XML));
  EXPECT_EQ(Tr(t, L"OK", L"dlg_main"), L"\u786e\u5b9a");
  SStringA name;
  t->GetName(&name);
  EXPECT_STREQ(name.c_str(), "zh-CN");
  t->Release();
}

// Counts its destructions in *m_freed, so a test can see when the manager lets go of a translator.
class Tracked : public Translator {
 public:
  explicit Tracked(int* freed) : m_freed(freed) {}
  ~Tracked() override { ++*m_freed; }

 private:
  int* m_freed;
};

ITranslator* LoadTracked(const wchar_t* xml, int* freed) {
  Doc doc(xml);
  auto* t = new Tracked(freed);
  EXPECT_TRUE(t->Load(doc.Lang(), LD_XML));
  return t;
}

const wchar_t kFr1[] =
    L"<root><language name='fr' guid='{00000000-0000-0000-0000-000000000001}'>"
    L"<message><source>OK</source><translation>D'accord</translation></message>"
    L"<message><source>Yes</source><translation>Oui</translation></message></language></root>";
// Shares kFr1's guid but lacks "Yes", so a lookup can tell which of the two is installed.
const wchar_t kFr1b[] =
    L"<root><language name='fr' guid='{00000000-0000-0000-0000-000000000001}'>"
    L"<message><source>OK</source><translation>Bien</translation></message></language></root>";
const wchar_t kDe[] =
    L"<root><language name='de' guid='{00000000-0000-0000-0000-000000000002}'>"
    L"<message><source>OK</source><translation>Gut</translation></message></language></root>";

TEST(TranslatorMgrTest, InstallReplaceUninstallAndReferences) {
  int freed = 0;
  auto* mgr = new TranslatorMgr();
  EXPECT_TRUE(mgr->IsValid());
  ITranslator* fr = LoadTracked(kFr1, &freed);
  ITranslator* de = LoadTracked(kDe, &freed);
  EXPECT_FALSE(mgr->InstallTranslator(nullptr));
  EXPECT_TRUE(mgr->InstallTranslator(fr));
  EXPECT_TRUE(mgr->InstallTranslator(de));
  fr->Release();
  de->Release();
  // After the test's own references are dropped nothing has been destroyed, so the manager's
  // references keep both translators alive.
  EXPECT_EQ(freed, 0) << "installing keeps no reference";
  EXPECT_EQ(Tr(mgr, L"OK", nullptr), L"Gut") << "the newest translator answers first";
  EXPECT_EQ(Tr(mgr, L"Yes", nullptr), L"Oui") << "an older one answers what the newer lacks";

  // A translator with the same GUID replaces the older one.
  ITranslator* fr2 = LoadTracked(kFr1b, &freed);
  // Same guid as fr: fr is destroyed, the count stays 2, and "Yes", which only fr had, is no
  // longer found.
  EXPECT_TRUE(mgr->InstallTranslator(fr2));
  fr2->Release();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(mgr->count(), 2u);
  EXPECT_EQ(Tr(mgr, L"Yes", nullptr), L"<none>");

  // Data4[7] = 2 matches the last byte of kDe's guid. unknown differs from both installed guids in
  // Data1.
  GUID deId = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
  GUID unknown = {2, 0, 0, {0}};
  EXPECT_FALSE(mgr->UninstallTranslator(unknown));
  EXPECT_TRUE(mgr->UninstallTranslator(deId));
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(mgr->UninstallTranslator(deId));
  EXPECT_EQ(Tr(mgr, L"OK", nullptr), L"Bien");
  // Releasing the manager destroys the last translator it held, fr2.
  mgr->Release();
  EXPECT_EQ(freed, 3) << "the manager's destruction released what it held";
}

TEST(TranslatorMgrTest, LanguageSelectsTranslators) {
  auto* mgr = new TranslatorMgr();
  int freed = 0;
  for (const wchar_t* xml : {kFr1, kDe}) {
    ITranslator* t = LoadTracked(xml, &freed);
    mgr->InstallTranslator(t);
    t->Release();
  }
  struct Case {
    const char* lang;
    std::wstring expect;
  };
  // An empty or null language selects no translator in particular, so the newest (de) answers.
  // "DE" still finds de, so language selection ignores case, unlike NameEqual, and "it" matches
  // nothing.
  const Case cases[] = {{"", L"Gut"}, {"fr", L"D'accord"}, {"DE", L"Gut"}, {"it", L"<none>"}, {nullptr, L"Gut"}};
  for (const Case& c : cases) {
    mgr->SetLanguage(c.lang);
    SStringA lang;
    mgr->GetLanguage(&lang);
    EXPECT_STREQ(lang.c_str(), c.lang ? c.lang : "");
    EXPECT_EQ(Tr(mgr, L"OK", nullptr), c.expect) << (c.lang ? c.lang : "null");
  }
  ITranslator* made = nullptr;
  EXPECT_TRUE(mgr->CreateTranslator(&made));
  ASSERT_NE(made, nullptr);
  made->Release();
  // A null out pointer gives FALSE.
  EXPECT_FALSE(mgr->CreateTranslator(nullptr));
  mgr->Release();
}

// The application loads a translation file through the manager it was given.
TEST(TranslatorMgrTest, ApplicationLoadsAndInstallsFromAFile) {
  testsupport::TempDir dir("lingora-test");
  dir.Write("fr.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<language name=\"fr\" guid=\"{00000000-0000-0000-0000-000000000001}\">"
            "<message><source>OK</source><translation>D'accord</translation></message></language>");
  const std::string path = dir.File("fr.xml");
  IApplication* app = CreateKuvoFactory()->CreateApp(nullptr, nullptr, "KUVOHOST", FALSE);
  ASSERT_NE(app, nullptr);
  // Without a manager the application loads nothing.
  EXPECT_EQ(app->LoadTranslatorU8(path.c_str()), nullptr) << "loaded without a manager";
  auto* mgr = new TranslatorMgr();
  app->SetTranslator(mgr);
  ITranslator* t = app->LoadTranslatorU8(path.c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(app->InstallTranslator(t));
  EXPECT_EQ(Tr(mgr, L"OK", nullptr), L"D'accord");
  // Uninstalling by guid through the application empties the manager.
  EXPECT_TRUE(app->UninstallTranslator(t->guid()));
  EXPECT_EQ(mgr->count(), 0u);
  t->Release();
  mgr->Release();
  app->Release();
}

}  // namespace
