// Translation from scripts, through the real launcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using e2e::Install;
using e2e::MainScript;
using e2e::RunResult;
using e2e::WriteFile;

namespace {

// A translation file with a font, one context and one context-less message. The translations are
// UTF-8 bytes, and the expected results below hold the same bytes.
const char kZh[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<language name=\"zh-CN\" guid=\"{6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001}\">\n"
    "  <font face=\"SimSun\" size=\"12\"/>\n"
    "  <context name=\"dlg_main\">\n"
    "    <message><source>OK</source><translation>\xE7\xA1\xAE\xE5\xAE\x9A</translation></message>\n"
    "  </context>\n"
    "  <message><source>Cancel</source><translation>\xE5\x8F\x96\xE6\xB6\x88</translation></message>\n"
    "</language>\n";

// Has no font and only the dlg_main context. The guid's last byte pair, F2, is the 242 that the
// guid check expects.
const char kFr[] =
    "<language name=\"fr\" guid=\"{00000000-0000-0000-0000-0000000000F2}\">"
    "<context name=\"dlg_main\"><message><source>OK</source><translation>D'accord</translation></message>"
    "</context></language>";

// Helpers at module level: translations through the manager (address buffer) and a translator
// (output string).
const char kPrelude[] =
    "function mgrTr(mgr, src, ctx) {\n"
    "  const s = new k.SStringW(src), c = new k.SStringW(ctx);\n"
    "  const n = mgr.tr(s, c, 0, 0);\n"
    "  const o = new k.SStringW();\n"
    "  if (n > 0) { mgr.tr(s, c, o.GetBufferSetLength(n), n); o.ReleaseBuffer(-1); }\n"
    "  return n + ':' + o.c_str();\n"
    "}\n"
    "function trTr(t, src, ctx) {\n"
    "  const o = new k.SStringW('old');\n"
    "  const r = t.tr(new k.SStringW(src), new k.SStringW(ctx), o);\n"
    "  return r + ':' + o.c_str();\n"
    "}\n"
    "function report(out) { k.log('RESULT ' + JSON.stringify(out)); }\n";

// Each run must log exactly one RESULT line. The 14 characters of "qjs[2] RESULT " are dropped,
// and any other count gives a "<n results>" text that shows in the failure.
std::string ResultOf(const RunResult& r) {
  std::vector<std::string> lines = RunResult::Lines(r.err, "qjs[2] RESULT ");
  return lines.size() == 1 ? lines[0].substr(14) : "<" + std::to_string(lines.size()) + " results>";
}

// The script steps through the manager in order and records each result in out. SetXmlTranslator
// answers 0 before the application has a manager and for a broken, language-less or missing file;
// nothingYet "0:" shows these installed nothing. mgrTr gives "length:text", so "2:" is a
// two-character translation. A named context other than dlg_main finds nothing, while an empty
// context finds the context-less Cancel. Language "de" hides the zh-CN translator until "zh-CN" is
// set again.
TEST(TranslationScript, ManagerAppliesAFileAndTranslatesWithAndWithoutContext) {
  Install inst;
  WriteFile(inst.work() + "/zh.xml", kZh);
  WriteFile(inst.work() + "/broken.xml", "<language name=\"x\"><message>");
  WriteFile(inst.work() + "/nolang.xml", "<strings/>");
  WriteFile(inst.work() + "/main.js", MainScript("const app = k.GetApp();\n"
                                                 "const out = {};\n"
                                                 "const mgr = k.CreateTranslatorMgr();\n"
                                                 "out.valid = mgr.IsValid();\n"
                                                 "out.noManager = k.SetXmlTranslator(app, workDir + '/zh.xml');\n"
                                                 "app.SetTranslator(mgr);\n"
                                                 "out.same = app.GetTranslator().IsValid();\n"
                                                 "out.broken = k.SetXmlTranslator(app, workDir + '/broken.xml');\n"
                                                 "out.noLanguage = k.SetXmlTranslator(app, workDir + '/nolang.xml');\n"
                                                 "out.missing = k.SetXmlTranslator(app, workDir + '/none.xml');\n"
                                                 "out.nothingYet = mgrTr(mgr, 'OK', 'dlg_main');\n"
                                                 "out.applied = k.SetXmlTranslator(app, workDir + '/zh.xml');\n"
                                                 "out.ok = mgrTr(mgr, 'OK', 'dlg_main');\n"
                                                 "out.okOtherContext = mgrTr(mgr, 'OK', 'dlg_other');\n"
                                                 "out.cancelNoContext = mgrTr(mgr, 'Cancel', '');\n"
                                                 "out.unknown = mgrTr(mgr, 'Nope', '');\n"
                                                 "mgr.SetLanguage('de');\n"
                                                 "const lang = new k.SStringA();\n"
                                                 "mgr.GetLanguage(lang);\n"
                                                 "out.language = lang.c_str();\n"
                                                 "out.otherLanguage = mgrTr(mgr, 'OK', 'dlg_main');\n"
                                                 "mgr.SetLanguage('zh-CN');\n"
                                                 "out.sameLanguage = mgrTr(mgr, 'OK', 'dlg_main');\n"
                                                 "app.SetTranslator(0);\n"
                                                 "out.released = String(mgr.Release());\n"
                                                 "report(out);\n"
                                                 "return 0;",
                                                 kPrelude));
  // The work folder is the launcher's argument.
  RunResult r = inst.Run({inst.work()});
  // A nonzero exit means the script did not finish, so the result is not compared.
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ResultOf(r),
            "{\"valid\":1,\"noManager\":0,\"same\":1,\"broken\":0,\"noLanguage\":0,\"missing\":0,"
            "\"nothingYet\":\"0:\",\"applied\":1,\"ok\":\"2:\xE7\xA1\xAE\xE5\xAE\x9A\",\"okOtherContext\":\"0:\","
            "\"cancelNoContext\":\"2:\xE5\x8F\x96\xE6\xB6\x88\",\"unknown\":\"0:\",\"language\":\"de\","
            "\"otherLanguage\":\"0:\",\"sameLanguage\":\"2:\xE7\xA1\xAE\xE5\xAE\x9A\",\"released\":\"0\"}")
      << r.err;
}

// A translator is loaded through the application, then used directly and through the manager. Its
// own tr gives 1 and fills the output string; for a source it lacks it still gives 1 and empties
// the string, and with two arguments or a 0 output it gives 0. Through the manager the same lookup
// gives 8, the length of "D'accord". UninstallTranslator takes only the 16-byte ArrayBuffer from
// guid(): a Uint8Array, a 15-byte slice, no argument or a string all give 0. The application's
// uninstall reaches its manager until SetTranslator(0) leaves it none. CreateTranslator fills
// holder[0] and throws TypeError for a non-array argument.
TEST(TranslationScript, TranslatorsByGuidThroughManagerAndApplication) {
  Install inst;
  WriteFile(inst.work() + "/fr.xml", kFr);
  WriteFile(inst.work() + "/zh.xml", kZh);
  WriteFile(
      inst.work() + "/main.js",
      MainScript(
          "const app = k.GetApp();\n"
          "const out = {};\n"
          "const mgr = k.CreateTranslatorMgr();\n"
          "app.SetTranslator(mgr);\n"
          "const t = app.LoadTranslator(workDir + '/fr.xml');\n"
          "const name = new k.SStringA();\n"
          "t.GetName(name);\n"
          "out.name = name.c_str();\n"
          "out.nameEqual = [t.NameEqual(new k.SStringA('fr')), t.NameEqual(new k.SStringA('de'))];\n"
          "const id = t.guid();\n"
          "out.guid = [id instanceof ArrayBuffer, id.byteLength, new Uint8Array(id)[0], new Uint8Array(id)[15]];\n"
          "out.trWithContext = trTr(t, 'OK', 'dlg_main');\n"
          "out.trNone = trTr(t, 'Cancel', 'dlg_main');\n"
          "const untouched = new k.SStringW('keep');\n"
          "out.trTwoArgs = [t.tr(new k.SStringW('OK'), new k.SStringW('dlg_main')), untouched.c_str()];\n"
          "out.trNullOut = t.tr(new k.SStringW('OK'), new k.SStringW('dlg_main'), 0);\n"
          "const font = new k.SStringW('x');\n"
          "t.getFontInfo(font);\n"
          "out.font = font.c_str();\n"
          "out.install = app.InstallTranslator(t);\n"
          "out.viaManager = mgrTr(mgr, 'OK', 'dlg_main');\n"
          "out.uninstallView = mgr.UninstallTranslator(new Uint8Array(id));\n"
          "out.uninstallShort = mgr.UninstallTranslator(id.slice(0, 15));\n"
          "out.uninstallNothing = [mgr.UninstallTranslator(), app.UninstallTranslator('x')];\n"
          "out.uninstall = mgr.UninstallTranslator(id);\n"
          "out.again = mgr.UninstallTranslator(id);\n"
          "out.reinstall = mgr.InstallTranslator(t);\n"
          "out.appUninstall = app.UninstallTranslator(t.guid());\n"
          "out.after = mgrTr(mgr, 'OK', 'dlg_main');\n"
          // A translator made by the manager and loaded from a parsed document.
          "const holder = [];\n"
          "out.created = mgr.CreateTranslator(holder);\n"
          "const doc = new k.SXmlDoc();\n"
          "doc.LoadFile(workDir + '/zh.xml');\n"
          "out.loaded = holder[0].Load(doc.Root().Child('language', false), 1);\n"
          "out.installed = mgr.InstallTranslator(holder[0]);\n"
          "out.created2 = mgrTr(mgr, 'Cancel', '');\n"
          "try { mgr.CreateTranslator(5); out.badOut = 'accepted'; } catch (e) { out.badOut = e.name; }\n"
          "holder[0].Release();\n"
          "t.Release();\n"
          "app.SetTranslator(0);\n"
          "out.appNoManager = app.UninstallTranslator(id);\n"
          "mgr.Release();\n"
          "report(out);\n"
          "return 0;",
          kPrelude));
  RunResult r = inst.Run({inst.work()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // In the guid entry, byte 0 is 0 from the all-zero first group and byte 15 is the guid's last
  // pair, 0xF2 = 242.
  EXPECT_EQ(ResultOf(r),
            "{\"name\":\"fr\",\"nameEqual\":[1,0],\"guid\":[true,16,0,242],\"trWithContext\":\"1:D'accord\","
            "\"trNone\":\"1:\",\"trTwoArgs\":[0,\"keep\"],\"trNullOut\":0,\"font\":\"\",\"install\":1,"
            "\"viaManager\":\"8:D'accord\",\"uninstallView\":0,\"uninstallShort\":0,\"uninstallNothing\":[0,0],"
            "\"uninstall\":1,\"again\":0,\"reinstall\":1,\"appUninstall\":1,\"after\":\"0:\",\"created\":1,"
            "\"loaded\":1,\"installed\":1,\"created2\":\"2:\xE5\x8F\x96\xE6\xB6\x88\",\"badOut\":\"TypeError\","
            "\"appNoManager\":0}")
      << r.err;
}

}  // namespace
