// Resource providers through the real launcher: a folder, a zip (plain and password-protected),
// a 7z archive and resources appended to a module file, all made by the tests; and the
// application's provider manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"

using app1::ExpectClean;
using app1::Failures;
using app1::Finished;
using app1::Js;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;

namespace {

// The entries every provider in this file is built from: one nested path, one top-level file and a
// ten-byte text whose size the checks expect as 10n; WithImage adds the image the image checks
// need.
const app1::Entries kEntries = {
    {"xml/main.xml", "<root><item name=\"x\"/></root>"},
    {"txt/ten.txt", "0123456789"},
    {"top.txt", "top level"},
    {"deep/a/b/leaf.txt", "leaf"},
};

// Checks every provider kind must pass: lookups by type and name, sizes, reads, images and the
// enumerations. `make` is a script expression giving the provider; `files` the EnumFile order.
std::string ProviderChecks(const std::string& make, const std::string& files) {
  // Builds one script by splicing `make` in as the expression after `const p =` and `files`,
  // turned into a script literal by Js, as the expected EnumFiles result. The stop-after-two check
  // relies on the probe's resource callback returning false once its record count reaches the
  // limit, so exactly two records remain. Passing 0n as that limit gives a count that never stops
  // it. The script ends by expecting p.Release() to give 0n, so `make` must yield a provider that
  // the script alone holds.
  return R"JS(
    const app = k.GetApp();
    const p = )JS" +
         make + R"JS(;
    ok("provider made", typeof p === "object");
    eq("by type and name", p.HasResource("txt", "ten.txt"), 1);
    eq("by path", p.HasResource(null, "txt/ten.txt"), 1);
    eq("top level", p.HasResource("", "top.txt"), 1);
    eq("missing", p.HasResource("txt", "eleven.txt"), 0);
    eq("no name", p.HasResource("txt", 5), 0);
    eq("size is a BigInt", p.GetRawBufferSize("txt", "ten.txt"), 10n);
    eq("size of a missing one", p.GetRawBufferSize("txt", "none"), 0n);
    const buf = new Uint8Array(16);
    eq("read", p.GetRawBuffer("txt", "ten.txt", buf, 16), 1);
    eq("read bytes", String.fromCharCode(...buf.subarray(0, 10)), "0123456789");
    eq("read into an ArrayBuffer", p.GetRawBuffer("deep", "a/b/leaf.txt", buf.buffer, 100), 1);
    eq("too small", p.GetRawBuffer("txt", "ten.txt", new Uint8Array(4), 10), 0);
    eq("no buffer", p.GetRawBuffer("txt", "ten.txt", 0, 10), 0);
    throwsType("raw address as buffer", () => p.GetRawBuffer("txt", "ten.txt", 4096, 10), "ArrayBuffer");
    throwsType("object as buffer", () => p.GetRawBuffer("txt", "ten.txt", {}, 10), "ArrayBuffer");
    throwsType("raw address to Init", () => p.Init(4096, 0), "text or 0");
    eq("no icons", p.LoadIcon("x", 0, 0), 0);
    const img = p.LoadImage("img", "pic.bmp");
    ok("image", typeof img === "object" && img.Width() === 4 && img.Height() === 2);
    if (typeof img === "object") img.Release();
    const imgx = p.LoadImgX("img", "pic.bmp");
    ok("imgx address", typeof imgx === "bigint" && imgx !== 0n);
    if (typeof imgx === "bigint") probe.ReleaseRef(imgx);
    eq("missing image", p.LoadImage("img", "none.bmp"), 0);

    throwsType("made-up enum callback", () => p.EnumResource(1234, 0), "native function address");
    p.EnumResource(0, 0);
    probe.Reset();
    p.EnumResource(probe.ResourceCallback(), 2);
    eq("enumeration stops when told", probe.Records().split(";").length, 2);
    probe.Reset();
    p.EnumResource(probe.ResourceCallback(), 0n);
    ok("resources enumerated", probe.Records().split(";").indexOf("txt|ten.txt") >= 0 &&
                               probe.Records().split(";").indexOf("deep|a/b/leaf.txt") >= 0);
    eq("files in order", probe.EnumFiles(p), )JS" +
         Js(files) + R"JS();

    const mgr = app.GetResProviderMgr();
    eq("manager is not counted", mgr.AddRef, undefined);
    mgr.AddResProvider(p, 0);
    eq("manager head", typeof mgr.GetHeadResProvider(), "object");
    eq("manager has it", mgr.HasResource("txt", "ten.txt"), 1);
    eq("manager size", mgr.GetRawBufferSize("txt", "ten.txt"), 10n);
    const mbuf = new Uint8Array(10);
    eq("manager read", mgr.GetRawBuffer("txt", "ten.txt", mbuf, 10), 1);
    eq("manager bytes", String.fromCharCode(...mbuf), "0123456789");
    const doc = app.LoadXmlDocment("xml:main.xml");
    ok("document by resource name", typeof doc === "object");
    if (typeof doc === "object") doc.Release();
    const viaApp = app.LoadImage("img:pic.bmp");
    ok("image by resource name", typeof viaApp === "object" && viaApp.Width() === 4);
    if (typeof viaApp === "object") viaApp.Release();
    mgr.RemoveResProvider(p);
    eq("manager empty", mgr.GetHeadResProvider(), 0);
    eq("provider released", p.Release(), 0n);
  )JS";
}

// A copy of kEntries plus a 4 by 2 bitmap at img/pic.bmp, which the checks load both directly and
// as "img:pic.bmp" through the application, expecting width 4 and height 2.
app1::Entries WithImage() {
  app1::Entries e = kEntries;
  e.push_back({"img/pic.bmp", app1::BmpBytes(4, 2)});
  return e;
}

// The EnumFile order expected from every archive-backed provider: kEntries in their listed order,
// then the image WithImage appended. The folder test expects its own order instead, sorted by
// path.
const char kArchiveOrder[] = "xml/main.xml;txt/ten.txt;top.txt;deep/a/b/leaf.txt;img/pic.bmp";

TEST(Resources, Folder) {
  Install inst;
  std::string dir = inst.work() + "/res";
  for (const auto& e : WithImage()) {
    // Nested entries such as deep/a/b/leaf.txt need their parent folders before the file is
    // written.
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + e.first).parent_path());
    e2e::WriteFile(dir + "/" + e.first, e.second);
  }
  // The failure cases use a separate provider, released at once, so the provider that
  // ProviderChecks receives has only had a successful Init.
  std::string body =
      R"JS(
    const f = k.CreateKuvoFactory();
    const bad = f.CreateResProvider(1);
    eq("missing folder", k.InitFileResProvider(bad, DIR + "/nothere"), 0);
    bad.Release();
    eq("no provider", k.InitFileResProvider(0, DIR), 0);
    throwsType("provider as a raw address", () => k.InitFileResProvider(4096, DIR), "IResProvider");
  )JS" +
      ProviderChecks(
          "(() => { const q = f.CreateResProvider(1); eq('init', k.InitFileResProvider(q, DIR), 1); return q; })()",
          "deep/a/b/leaf.txt;img/pic.bmp;top.txt;txt/ten.txt;xml/main.xml") +
      "return done(0);";
  // DIR reaches the script through the prelude text, so both the failure cases and the spliced
  // provider expression can use it.
  ExpectClean(RunChecks(inst, body, "const DIR = " + Js(dir) + ";"));
}

TEST(Resources, ZipPlainAndWithPassword) {
  Install inst;
  app1::MakeZip(inst.work() + "/plain.zip", WithImage());
  // The same entries go into a second archive under the password "s3cret". The script expects a
  // missing (0) or wrong password to give 0, and the right one to read the encrypted entry by path
  // with a null type.
  app1::MakeZip(inst.work() + "/secret.zip", WithImage(), "s3cret");
  std::string body = R"JS(
    eq("missing archive", k.CreateZipResProvider(0, DIR + "/none.zip", ""), 0);
    eq("password missing", k.CreateZipResProvider(k.GetApp(), DIR + "/secret.zip", 0), 0);
    eq("password wrong", k.CreateZipResProvider(k.GetApp(), DIR + "/secret.zip", "nope"), 0);
    throwsType("application as a raw address", () => k.CreateZipResProvider(4096, DIR + "/plain.zip", ""), "IApplication");
    const s = k.CreateZipResProvider(k.GetApp(), DIR + "/secret.zip", "s3cret");
    const sbuf = new Uint8Array(10);
    eq("encrypted entry read", s.GetRawBuffer(null, "txt/ten.txt", sbuf, 10), 1);
    eq("encrypted bytes", String.fromCharCode(...sbuf), "0123456789");
    eq("encrypted provider released", s.Release(), 0n);
  )JS" + ProviderChecks("k.CreateZipResProvider(app, DIR + '/plain.zip', '')", kArchiveOrder) +
                     "return done(0);";
  // Only the plain archive runs the full ProviderChecks, created with the application `app` where
  // the missing-archive case passes 0.
  ExpectClean(RunChecks(inst, body, "const DIR = " + Js(inst.work()) + ";"));
}

TEST(Resources, SevenZip) {
  Install inst;
  app1::Make7z(inst.work() + "/res.7z", WithImage());
  std::string body = R"JS(
    eq("missing archive", k.Create7ZResProvider(0, DIR + "/none.7z", null), 0);
    eq("a zip is no 7z", k.Create7ZResProvider(0, DIR + "/main.js", null), 0);
  )JS" + ProviderChecks("k.Create7ZResProvider(0, DIR + '/res.7z', null)", kArchiveOrder) +
                     "return done(0);";
  ExpectClean(RunChecks(inst, body, "const DIR = " + Js(inst.work()) + ";"));
}

// Module resources: a zip appended to a module's file.
TEST(Resources, AppendedToModuleFile) {
  Install inst;
  std::string elf = e2e::ReadFile(e2e::BinDir() + "/libmarplo.so");
  // Stops before writing any file when the library could not be read, since every file below is
  // derived from it.
  ASSERT_FALSE(elf.empty());
  e2e::WriteFile(inst.work() + "/withres.so", elf + app1::ZipBytes(WithImage()));
  e2e::WriteFile(inst.work() + "/plain.zip", app1::ZipBytes(WithImage()));
  // withres.so is the library followed by a whole zip; nores.so is the library alone; plain.zip is
  // the zip alone, which the script expects InitPEResProvider to accept as well.
  e2e::WriteFile(inst.work() + "/nores.so", elf);
  // Keeps the whole library plus only the first 100 bytes of the appended zip, so the archive is
  // cut short and the script expects Init to give 0.
  e2e::WriteFile(inst.work() + "/cut.so", (elf + app1::ZipBytes(WithImage())).substr(0, elf.size() + 100));
  std::string body = R"JS(
    const f = k.CreateKuvoFactory();
    for (const name of ["nores.so", "cut.so", "missing.so"]) {
      const q = f.CreateResProvider(0);
      eq("no resources in " + name, k.InitPEResProvider(q, DIR + "/" + name), 0);
      q.Release();
    }
    const exe = f.CreateResProvider(0);
    eq("the launcher has none", exe.Init(0, 0), 0);
    exe.Release();
    const z = f.CreateResProvider(0);
    eq("a zip on its own", k.InitPEResProvider(z, DIR + "/plain.zip"), 1);
    eq("second init refused", k.InitPEResProvider(z, DIR + "/plain.zip"), 0);
    eq("zip entry", z.GetRawBufferSize("txt", "ten.txt"), 10n);
    z.Release();
  )JS" +
                     ProviderChecks(
                         "(() => { const q = f.CreateResProvider(0); eq('init', k.InitPEResProvider(q, DIR + "
                         "'/withres.so'), 1); return q; })()",
                         kArchiveOrder) +
                     "return done(0);";
  ExpectClean(RunChecks(inst, body, "const DIR = " + Js(inst.work()) + ";"));
}

}  // namespace
