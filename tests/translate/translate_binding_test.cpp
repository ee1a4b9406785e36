// SetXmlTranslator: load, install and apply a translation file in one call, and report every
// failure with 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "TranslatorMgr.h"
#include "kuvo4js.h"
#include "temp_dir.h"

using namespace KUVO;

// Called directly. The cases below expect 1 when the file was loaded and installed, and 0 on every
// failure, including a null application.
int SetXmlTranslator(IApplication* app, const char* path);

namespace {

// A manager that can play invalid or refuse installs; the rest is the component's.
class SwitchMgr : public TObjRefImpl<ITranslatorMgr> {
 public:
  // Owns one reference to its own TranslatorMgr, released by the destructor, and forwards every
  // call except IsValid and a refused install to it.
  SwitchMgr() : inner(new lingora::TranslatorMgr()) {}
  ~SwitchMgr() override { inner->Release(); }
  BOOL IsValid() const override { return valid; }
  void SetLanguage(const char* s) override { inner->SetLanguage(s); }
  void GetLanguage(IStringA* s) const override { inner->GetLanguage(s); }
  BOOL CreateTranslator(ITranslator** pp) override { return inner->CreateTranslator(pp); }
  // A refused install returns FALSE before the inner manager sees the translator, so nothing is
  // installed and lookups stay empty.
  BOOL InstallTranslator(ITranslator* t) override { return refuse ? FALSE : inner->InstallTranslator(t); }
  BOOL UninstallTranslator(REFGUID id) override { return inner->UninstallTranslator(id); }
  int tr(const IStringW* s, const IStringW* c, wchar_t* o, int n) const override { return inner->tr(s, c, o, n); }

  lingora::TranslatorMgr* inner;
  BOOL valid = TRUE;
  bool refuse = false;
};

std::wstring Translate(ITranslatorMgr* mgr, const wchar_t* src) {
  SStringW s(src);
  wchar_t buf[64] = L"";
  return mgr->tr(&s, nullptr, buf, 64) > 0 ? buf : L"<none>";
}

const char kGood[] =
    "<?xml version='1.0' encoding='utf-8'?>\n"
    "<language name='fr' guid='{00000000-0000-0000-0000-0000000000F1}'>"
    "<font face='Serif' size='11'/>"
    "<message><source>OK</source><translation>D'accord</translation></message></language>";

TEST(SetXmlTranslatorTest, LoadsInstallsAndAppliesTheFontOrReportsZero) {
  testsupport::TempDir dir("settr");
  auto write = [&](const std::string& name, const std::string& text) {
    dir.Write(name, text);
    return dir.File(name);
  };
  struct Case {
    const char* name;
    std::string path;
    bool noManager, invalid, refuse;
    int result;
    const wchar_t* font;        // the application's font afterwards
    const wchar_t* translated;  // "OK" afterwards
  };
  std::string good = write("good.xml", kGood);
  // Every failing case expects the font to stay "before" and "OK" to stay untranslated, so a
  // failure must change neither. "no font" succeeds but leaves the font alone.
  const Case cases[] = {
      {"applied", good, false, false, false, 1, L"face:Serif,size:11", L"D'accord"},
      {"no font",
       write("nofont.xml",
             "<language name='de'><message><source>OK</source>"
             "<translation>Gut</translation></message></language>"),
       false, false, false, 1, L"before", L"Gut"},
      {"no manager", good, true, false, false, 0, L"before", L"<none>"},
      {"invalid manager", good, false, true, false, 0, L"before", L"<none>"},
      {"install refused", good, false, false, true, 0, L"before", L"<none>"},
      {"missing file", dir.File("missing.xml"), false, false, false, 0, L"before", L"<none>"},
      {"broken xml", write("broken.xml", "<language name='fr'><message>"), false, false, false, 0, L"before",
       L"<none>"},
      {"no language", write("other.xml", "<translations/>"), false, false, false, 0, L"before", L"<none>"},
      {"bad guid",
       write("badguid.xml",
             "<language guid='nope'><message><source>OK</source>"
             "<translation>x</translation></message></language>"),
       false, false, false, 0, L"before", L"<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh application per case keeps one case's font or translator from reaching the next.
    IApplication* app = CreateKuvoFactory()->CreateApp(nullptr, nullptr, "KUVOHOST", FALSE);
    ASSERT_NE(app, nullptr);
    // A marker font, so the check below tells whether the file's font was applied.
    app->SetDefaultFontInfo(L"before");
    auto* mgr = new SwitchMgr();
    mgr->valid = c.invalid ? FALSE : TRUE;
    mgr->refuse = c.refuse;
    if (!c.noManager) app->SetTranslator(mgr);
    EXPECT_EQ(SetXmlTranslator(app, c.path.c_str()), c.result);
    SStringW font;
    app->GetDefaultFontInfo(&font);
    EXPECT_EQ(std::wstring(font.c_str()), c.font);
    // Translate asks mgr directly, so the "no manager" case also shows that nothing reached a
    // manager the application never got.
    EXPECT_EQ(Translate(mgr, L"OK"), c.translated);
    // The application lets go of mgr before the test drops its own reference.
    app->SetTranslator(nullptr);
    mgr->Release();
    app->Release();
  }
  EXPECT_EQ(SetXmlTranslator(nullptr, good.c_str()), 0);
}

}  // namespace
