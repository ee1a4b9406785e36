// The launcher end to end: arguments, working folder, `main` and its result, start-script failures,
// byte-code start scripts and missing components.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "bytecode_fixtures.h"
#include "harness.h"
#include "quickjs.h"

using e2e::Install;
using e2e::MainScript;
using e2e::RunResult;
using e2e::WriteFile;

namespace {

// The launcher's -1 exit status as the parent sees it, cut to its low eight bits.
const int kFailed = 255;  // exit code -1

TEST(Launcher, PrintsEveryArgumentAndRunsMainFromTheWorkingFolder) {
  Install inst;
  WriteFile(inst.work() + "/start.js",
            MainScript("k.log('cwd=' + os.getcwd()[0]); k.log('wd=' + workDir); k.log('types=' + typeof hInstance + "
                       "',' + typeof workDir + ',' + JSON.stringify(args)); return 3;"));
  RunResult r = inst.Run({inst.work(), "start.js"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(RunResult::Lines(r.out, "arg "),
            (std::vector<std::string>{"arg 0=" + inst.exe(), "arg 1=" + inst.work(), "arg 2=start.js"}));
  // Run starts the child in the install root, so a cwd equal to the work folder shows the launcher
  // moved into the folder it was given.
  EXPECT_EQ(r.Count("qjs[2] cwd=" + inst.work() + "\n"), 1) << r.err;
  EXPECT_EQ(r.Count("qjs[2] wd=" + inst.work() + "\n"), 1) << r.err;
  // JSON.stringify gives "" here: main receives args as an empty string and hInstance as a bigint.
  EXPECT_EQ(r.Count("qjs[2] types=bigint,string,\"\"\n"), 1) << r.err;
}

TEST(Launcher, WorkingFolderRules) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@work" stands for the scratch folder
    std::string scriptDir;          // relative to the install folder, or "@work"
    std::string expectWd;           // "@dir" stands for the install folder
  };
  const Case cases[] = {
      {"no arguments: program folder, main.js", {}, ".", "@dir"},
      {"relative folder joins the program folder", {"app"}, "app", "@dir/app"},
      {"absolute folder used as given", {"@work"}, "@work", "@work"},
      {"empty folder gives the program folder and a slash", {""}, ".", "@dir/"},
      {"second argument names the script", {"@work", "other.js"}, "@work", "@work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install inst;
    // Swaps a leading placeholder for its folder: "@dir/app" becomes inst.dir() + "/app"; text
    // without one passes unchanged.
    auto sub = [&](std::string s) {
      for (auto [key, val] : {std::pair<std::string, std::string>{"@work", inst.work()}, {"@dir", inst.dir()}})
        if (s.compare(0, key.size(), key) == 0) s = val + s.substr(key.size());
      return s;
    };
    // Where the script must be found; "." gives the install folder itself.
    std::string folder = c.scriptDir == "@work" ? inst.work() : inst.dir() + "/" + c.scriptDir;
    // Only the relative case needs a folder that does not exist yet.
    if (c.scriptDir == "app") mkdir(folder.c_str(), 0755);
    // One argument names only the folder, so the script read is main.js.
    std::string script = c.args.size() > 1 ? c.args[1] : "main.js";
    WriteFile(folder + "/" + script, MainScript("k.log('wd=' + workDir); return 0;"));
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(sub(a));
    RunResult r = inst.Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.Count("qjs[2] wd=" + sub(c.expectWd) + "\n"), 1) << r.err;
    // One line per argument plus one for argv[0], the program path.
    EXPECT_EQ(RunResult::Lines(r.out, "arg ").size(), args.size() + 1);
  }
}

TEST(Launcher, MainResultBecomesTheExitCode) {
  struct Case {
    const char* body;
    int exitCode;
  };
  // Coercions the cases expect: a numeric string counts, 4294967298n (2^32 + 2) leaves 2 in the
  // low 32 bits, -1.5 gives -1, undefined gives 0, and a throwing valueOf gives 0 rather than a
  // failure.
  const Case cases[] = {
      {"return 3;", 3},
      {"return '7';", 7},
      {"return 4294967298n;", 2},
      {"return -1.5;", kFailed},
      {"return undefined;", 0},
      {"return { valueOf() { return 5; } };", 5},
      {"return { valueOf() { throw new Error('bad valueOf'); } };", 0},
  };
  // One install serves all cases; main.js is rewritten before each run.
  Install inst;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    WriteFile(inst.work() + "/main.js", MainScript(c.body));
    // Only the folder is given, so the launcher reads main.js from it.
    RunResult r = inst.Run({inst.work()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  }
}

TEST(Launcher, ThrowingMainExitsMinusOneAndWritesTheErrorOnce) {
  Install inst;
  WriteFile(inst.work() + "/main.js", MainScript("throw new Error('main went wrong');"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, kFailed);
  // Counted over both streams, so the error text must appear in exactly one place.
  EXPECT_EQ(r.Count("Error: main went wrong"), 1) << r.err;
}

TEST(Launcher, MissingMainIsAFailure) {
  Install inst;
  // A valid script that never sets main; calling it is expected to raise a TypeError.
  WriteFile(inst.work() + "/main.js", "globalThis.notMain = 1;\n");
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, kFailed);
  EXPECT_EQ(r.Count("TypeError"), 1) << r.err;
}

TEST(Launcher, StartScriptFailuresShowTheScriptName) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    const char* errorText;
  };
  // The missing case has no engine error to look for, only the MessageBox line every case checks.
  const Case cases[] = {
      {"missing", nullptr, nullptr},
      {"syntax error", "globalThis.main = function( {", "SyntaxError"},
      {"throws while evaluated", "throw new RangeError('top level');", "RangeError: top level"},
      {"imports what is not there", "import { NoSuchThing } from 'kuvo4';", "NoSuchThing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install inst;
    if (c.text) WriteFile(inst.work() + "/start.js", c.text);
    RunResult r = inst.Run({inst.work(), "start.js"});
    EXPECT_EQ(r.exitCode, kFailed);
    EXPECT_EQ(r.Count("MessageBox [error] load js file start.js failed!\n"), 1) << r.err;
    if (c.errorText) EXPECT_EQ(r.Count(c.errorText), 1) << r.err;
  }
}

TEST(Launcher, EmptyStartScriptRunsAndLacksMain) {
  Install inst;
  WriteFile(inst.work() + "/main.js", "");
  RunResult r = inst.Run({inst.work()});
  // No load failure is reported: an empty module evaluates fine.
  EXPECT_EQ(r.Count("load js file"), 0) << r.err;
  EXPECT_EQ(r.exitCode, kFailed);  // evaluated fine; there is no main to call
}

TEST(Launcher, StartScriptIsReadWholeAFolderRefusedADeviceBySize) {
  // Sizes around the reader's one-read path, and past anything a single buffer would hold.
  for (size_t padding : {size_t(0), size_t(4095), size_t(4096), size_t(3) << 20}) {
    SCOPED_TRACE(padding);
    Install inst;
    // The tail assignment sits after a padding line, so main sees tail === 1 and returns 7 only if
    // the file was read to its end.
    WriteFile(inst.work() + "/main.js", MainScript("return globalThis.tail === 1 ? 7 : 1;") + "//" +
                                            std::string(padding, 'x') + "\nglobalThis.tail = 1;");
    RunResult r = inst.Run({inst.work()});
    EXPECT_EQ(r.exitCode, 7) << r.err;
  }
  Install inst;
  // A folder named like a script must fail to load like a missing one.
  ASSERT_EQ(mkdir((inst.work() + "/dir.js").c_str(), 0755), 0);
  RunResult r = inst.Run({inst.work(), "dir.js"});
  EXPECT_EQ(r.exitCode, kFailed);
  EXPECT_EQ(r.Count("MessageBox [error] load js file dir.js failed!\n"), 1) << r.err;
  // An endless device is read by the size it reports (none): an empty script, which lacks main.
  ASSERT_EQ(symlink("/dev/zero", (inst.work() + "/zero.js").c_str()), 0);
  r = inst.Run({inst.work(), "zero.js"});
  EXPECT_EQ(r.exitCode, kFailed);
  EXPECT_EQ(r.Count("load js file"), 0) << r.err;
}

// Imports of a module being compiled are only named, not loaded.
JSModuleDef* PlaceholderModule(JSContext* ctx, const char* name, void*) { return JS_NewCModule(ctx, name, nullptr); }

// Byte code of a module, as the engine writes it.
std::string CompileModule(const std::string& source, const std::string& name) {
  // A private runtime, separate from the launcher's; the placeholder loader lets imports of kuvo4,
  // os and std resolve without their real modules.
  JSRuntime* rt = JS_NewRuntime();
  JS_SetModuleLoaderFunc(rt, nullptr, &PlaceholderModule, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  JSValue obj =
      JS_Eval(ctx, source.c_str(), source.size(), name.c_str(), JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  std::string out;
  if (JS_IsException(obj)) {
    JSValue e = JS_GetException(ctx);
    const char* text = JS_ToCString(ctx, e);
    // A non-fatal failure; the function then returns an empty string.
    ADD_FAILURE() << "compile failed: " << (text ? text : "?");
    JS_FreeCString(ctx, text);
    JS_FreeValue(ctx, e);
  } else {
    size_t size = 0;
    uint8_t* buf = JS_WriteObject(ctx, &size, obj, JS_WRITE_OBJ_BYTECODE);
    if (buf) out.assign(reinterpret_cast<char*>(buf), size);
    js_free(ctx, buf);
  }
  JS_FreeValue(ctx, obj);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return out;
}

TEST(Launcher, ByteCodeStartScripts) {
  Install inst;
  std::string good = CompileModule(MainScript("k.log('from byte code'); return 5;"), "main.js");
  // Long enough that halving it and changing the first byte each leave a distinct, non-empty file.
  ASSERT_GT(good.size(), 16u);
  std::string wrongVersion = good;
  // Only the first byte changes; the case expects the launcher to reject it as a load failure.
  wrongVersion[0] = static_cast<char>(wrongVersion[0] + 1);
  struct Case {
    const char* name;
    std::string bytes;
    int exitCode;
  };
  const Case cases[] = {
      {"valid", good, 5},
      {"truncated", good.substr(0, good.size() / 2), kFailed},
      {"wrong version", wrongVersion, kFailed},
      {"empty", "", kFailed},
      {"throws while evaluated", CompileModule("throw new Error('bc throws');", "t.js"), kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(inst.work() + "/app.bjs", c.bytes);
    RunResult r = inst.Run({inst.work(), "app.bjs"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    // Every failing case must produce the same load message naming app.bjs.
    if (c.exitCode == kFailed) {
      EXPECT_EQ(r.Count("MessageBox [error] load js file app.bjs failed!\n"), 1) << r.err;
    } else {
      EXPECT_EQ(r.Count("qjs[2] from byte code\n"), 1) << r.err;
    }
  }
}

// The start scripts the build's qjsc made (tests/bytecode): whole, each runs.
TEST(Launcher, CompiledStartScriptsRunWhole) {
  Install inst;
  // Each fixture overwrites app.bjs in the one install and must return the fixtures' shared main
  // result.
  for (const bcfixtures::Fixture& f : bcfixtures::All()) {
    SCOPED_TRACE(f.name);
    WriteFile(inst.work() + "/app.bjs", f.bytes);
    RunResult r = inst.Run({inst.work(), "app.bjs"});
    EXPECT_EQ(r.exitCode, bcfixtures::kMainResult) << r.out << r.err;
  }
}

// Cut short, each fails the start and never ends the process from inside the engine: every cut of
// the small script, and of the large one a cut every few bytes and its last (the binding's own test
// reads every cut of both). A launch takes about a second in a sanitizer build, so the cuts of a
// script are dealt into slices of at most kCutsPerSlice, each a test of its own that ctest runs
// beside the others and that stays far inside the time limit on a busy machine.
constexpr size_t kCutsPerSlice = 12;

std::vector<size_t> CutsOf(const std::string& bytes) {
  // Every offset for a script under 200 bytes, every seventh above that; the full length is never
  // a cut. Example: 1000 bytes give 0, 7, ..., 994 and then 999, 144 cuts.
  const size_t step = bytes.size() < 200 ? 1 : 7;
  std::vector<size_t> cuts;
  for (size_t cut = 0; cut < bytes.size(); cut += step) cuts.push_back(cut);
  // Makes sure the longest cut, one byte short of the whole, is always tried.
  if (cuts.back() != bytes.size() - 1) cuts.push_back(bytes.size() - 1);
  return cuts;
}

struct CutSlice {
  size_t fixture;  // in bcfixtures::All()
  size_t first;    // the slice's cuts: CutsOf(bytes)[first, first + count)
  size_t count;
  size_t number;  // of `slices`, from 1
  size_t slices;
};

// gtest calls this to print a parameter, so failures show the byte range of the slice.
void PrintTo(const CutSlice& slice, std::ostream* os) {
  const bcfixtures::Fixture& f = bcfixtures::All()[slice.fixture];
  const std::vector<size_t> cuts = CutsOf(f.bytes);
  *os << f.name << " cut to " << cuts[slice.first] << " to " << cuts[slice.first + slice.count - 1] << " of "
      << f.bytes.size() << " bytes";
}

std::vector<CutSlice> AllCutSlices() {
  std::vector<CutSlice> all;
  for (size_t fixture = 0; fixture < bcfixtures::All().size(); fixture++) {
    const size_t cuts = CutsOf(bcfixtures::All()[fixture].bytes).size();
    // Ceiling division: 150 cuts need 13 slices of at most kCutsPerSlice.
    const size_t slices = (cuts + kCutsPerSlice - 1) / kCutsPerSlice;
    for (size_t i = 0; i < slices; i++) {
      // Even slices: the first `cuts % slices` take one cut more.
      const size_t first = i * (cuts / slices) + std::min(i, cuts % slices);
      const size_t count = cuts / slices + (i < cuts % slices ? 1 : 0);
      all.push_back({fixture, first, count, i + 1, slices});
    }
  }
  return all;
}

class CompiledStartScriptCut : public ::testing::TestWithParam<CutSlice> {};

TEST_P(CompiledStartScriptCut, FailsTheStartCleanly) {
  const CutSlice& slice = GetParam();
  const bcfixtures::Fixture& f = bcfixtures::All()[slice.fixture];
  const std::vector<size_t> cuts = CutsOf(f.bytes);
  // Guards the indexing below if a slice no longer matches CutsOf.
  ASSERT_LE(slice.first + slice.count, cuts.size());
  Install inst;
  const std::string script = inst.work() + "/app.bjs";
  std::string wrong;  // "cut:exit code" of each cut that did not fail the start as it should
  std::string firstOutput;
  for (size_t i = slice.first; i < slice.first + slice.count; i++) {
    const size_t cut = cuts[i];
    // The first `cut` bytes, so cut 0 writes an empty file.
    WriteFile(script, f.bytes.substr(0, cut));
    RunResult r = inst.Run({inst.work(), "app.bjs"});
    // A cut passes only with exit 255, exactly one load message and no sanitizer report in the
    // output.
    if (r.exitCode == kFailed && r.Count("MessageBox [error] load js file app.bjs failed!\n") == 1 &&
        r.Count("Sanitizer") == 0 && r.Count("runtime error:") == 0)
      continue;
    wrong += " " + std::to_string(cut) + ":" + std::to_string(r.exitCode);
    // Keeps only the first failing run's output, which keeps the failure message short.
    if (firstOutput.empty()) firstOutput = r.out + r.err;
  }
  // All failing cuts are gathered into one expectation, so one run of the slice lists them all.
  EXPECT_EQ(wrong, "") << "of cuts " << cuts[slice.first] << " to " << cuts[slice.first + slice.count - 1] << " of "
                       << f.bytes.size() << " bytes; the first printed:\n"
                       << firstOutput;
}

// Named after the script and the slice: start_full_js_3of13.
INSTANTIATE_TEST_SUITE_P(Launcher, CompiledStartScriptCut, ::testing::ValuesIn(AllCutSlices()),
                         [](const ::testing::TestParamInfo<CutSlice>& info) {
                           // Dots become underscores, since gtest test names allow only letters,
                           // digits and underscores.
                           std::string name = bcfixtures::All()[info.param.fixture].name;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name + "_" + std::to_string(info.param.number) + "of" +
                                  std::to_string(info.param.slices);
                         });

TEST(Launcher, MissingComponentsFailTheRun) {
  struct Case {
    const char* library;
    const char* logLine;
    bool loadFailure;  // "load so failed" on standard output
  };
  const Case cases[] = {
      {"libvexor-gdi.so", "kuvo4[3] load interface [render] failed!\n", true},
      {"libpixdek-stb.so", "kuvo4[3] load interface [imgdecoder] failed!\n", true},
      {"libkuvo4js.so", "kuvo4[3] load interface [scirpt_qjs] failed!\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    // The library is absent from bin, so the launcher cannot load it.
    Install inst({c.library});
    WriteFile(inst.work() + "/main.js", MainScript("k.log('should not run'); return 0;"));
    RunResult r = inst.Run({inst.work()});
    EXPECT_EQ(r.exitCode, kFailed) << r.out << r.err;
    // Each missing library names its interface in exactly one log line.
    EXPECT_EQ(r.Count(c.logLine), 1) << r.err;
    EXPECT_EQ(RunResult::Lines(r.out, "load so failed, err=").size(), c.loadFailure ? 1u : 0u) << r.out;
    // The start script is never run when a component is missing.
    EXPECT_EQ(r.Count("should not run"), 0);
  }
}

TEST(Launcher, StartLoadsNoImageArchiveOrCryptoLibrary) {
  // What an application never uses stays out of the process until its first use.
  Install inst;
  // /proc/self/maps lists every file mapped into the process, so a library shows up there once
  // loaded.
  WriteFile(inst.work() + "/main.js",
            MainScript("const maps = std.loadFile('/proc/self/maps');\n"
                       "for (const lib of ['libpixdek-stb', 'libarkfeed-zip', 'libzip', 'libcrypto', 'libssl'])\n"
                       "  k.log(lib + ' ' + maps.includes(lib + '.so'));\n"
                       "return 0;"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // Only these five lines may carry the qjs[2] prefix on standard error, in this order.
  EXPECT_EQ(RunResult::Lines(r.err, "qjs[2] "),
            (std::vector<std::string>{"qjs[2] libpixdek-stb false", "qjs[2] libarkfeed-zip false",
                                      "qjs[2] libzip false", "qjs[2] libcrypto false", "qjs[2] libssl false"}))
      << r.err;
}

TEST(Launcher, LazyComponentsReportLoadErrorsAtFirstUse) {
  // Present but broken: the start goes on, and each component fails (once) where it is first needed.
  Install inst({"libpixdek-stb.so", "libarkfeed-zip.so"});
  // Written where the left-out links would be: the files exist but cannot be loaded as libraries.
  WriteFile(inst.dir() + "/libpixdek-stb.so", "not a library");
  WriteFile(inst.dir() + "/libarkfeed-zip.so", "not a library");
  // Only the first two bytes look like a bitmap.
  WriteFile(inst.work() + "/pic.bmp", "BM not really a bitmap");
  WriteFile(inst.work() + "/main.js", MainScript("k.log('started');\n"
                                                 "const app = k.GetApp();\n"
                                                 "k.log('file ' + app.LoadImage(workDir + '/pic.bmp'));\n"
                                                 "k.log('again ' + app.LoadImage(workDir + '/pic.bmp'));\n"
                                                 "k.log('resource ' + app.LoadImage('image:none'));\n"
                                                 "k.log('resource again ' + app.LoadImage('image:none'));\n"
                                                 "return 6;"));
  RunResult r = inst.Run({inst.work()});
  // The failures do not stop main, which still returns 6.
  EXPECT_EQ(r.exitCode, 6) << r.out << r.err;
  const std::string decoderFailed = "kuvo4[3] load interface [imgdecoder] failed!\n";
  const std::string archiveFailed = "kuvo4[3] load interface [arkfeed_zip] failed!\n";
  EXPECT_EQ(r.Count(decoderFailed), 1) << r.err;
  EXPECT_EQ(r.Count(archiveFailed), 1) << r.err;
  // Two images of each kind are loaded, yet each component reports one load failure.
  EXPECT_EQ(RunResult::Lines(r.out, "load so failed, err=").size(), 2u) << r.out;
  // In the order of first use, after the start.
  size_t started = r.err.find("qjs[2] started"), decoder = r.err.find(decoderFailed), file = r.err.find("qjs[2] file "),
         archive = r.err.find(archiveFailed), resource = r.err.find("qjs[2] resource ");
  // Only the last mark is asserted present; a missing earlier one would be npos and fail the
  // ordering checks.
  ASSERT_NE(resource, std::string::npos) << r.err;
  EXPECT_LT(started, decoder) << r.err;
  EXPECT_LT(decoder, file) << r.err;
  EXPECT_LT(file, archive) << r.err;
  EXPECT_LT(archive, resource) << r.err;
}

TEST(Launcher, MissingSystemResourcesDoNotStopTheRun) {
  Install inst({"kuvo-sys-resource.zip"});
  // Runs with kuvo-sys-resource.zip left out and still expects main's result.
  WriteFile(inst.work() + "/main.js", MainScript("return 4;"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 4) << r.err;
}

}  // namespace

namespace {

TEST(Examples, HelloRunsToTheEnd) {
  Install inst;
  // KUVO_EXAMPLES_DIR is a compile-time path, so the folder argument is absolute and used as
  // given.
  RunResult r = inst.Run({KUVO_EXAMPLES_DIR "/hello"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The last line shows the example's own message loop ran and ended with 0.
  EXPECT_EQ(RunResult::Lines(r.err, "qjs[2] "),
            (std::vector<std::string>{"qjs[2] hello from " KUVO_EXAMPLES_DIR "/hello",
                                      "qjs[2] timer fired, the answer is 42", "qjs[2] message loop ended with 0"}));
}

}  // namespace
