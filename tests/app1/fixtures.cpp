/*
 * Builds test inputs: zip and 7z archives through libzip and libarchive, and a BMP written byte by
 * byte. RunChecks writes main.js from a test body preceded by check helpers; these log each failed
 * check as "FAIL ..." and end with one "DONE n" line. Failures, Finished, EndedCleanly and
 * ExpectClean then read those lines back from the run's error output. LayoutsPrelude and the
 * settle pieces add layout, click and event-loop helpers, placed before main, for a body to use.
 */
#include "fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "temp_dir.h"

namespace app1 {

namespace {

// Adds the entries in order under their UTF-8 names and, when a password is given, marks each one
// for AES-256. The buffers are passed with freep 0 and are not copied, so `entries` must stay
// alive until zip_close writes the archive.
zip_t* WriteEntries(zip_t* za, const Entries& entries, const std::string& password) {
  for (const auto& e : entries) {
    // The source is freed by libzip once the archive is written.
    zip_source_t* src = zip_source_buffer(za, e.second.data(), e.second.size(), 0);
    zip_int64_t idx = src ? zip_file_add(za, e.first.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      // When zip_file_add fails, the source still belongs to the caller, so it is freed here
      // before the throw.
      if (src) zip_source_free(src);
      throw std::runtime_error("zip_file_add failed");
    }
    if (!password.empty() &&
        zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), ZIP_EM_AES_256, password.c_str()) != 0)
      throw std::runtime_error("zip encryption not available");
  }
  return za;
}

}  // namespace

// ZIP_TRUNCATE replaces any existing file. The data is written only at zip_close, and a failure
// there throws.
void MakeZip(const std::string& path, const Entries& entries, const std::string& password) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) throw std::runtime_error("zip_open failed");
  WriteEntries(za, entries, password);
  if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
}

// Builds the archive in a temporary folder and returns the file's contents.
std::string ZipBytes(const Entries& entries) {
  testsupport::TempDir dir("app1-zip");
  MakeZip(dir.File("bytes.zip"), entries);
  return e2e::ReadFile(dir.File("bytes.zip"));
}

// Each entry is a regular file with mode 0644. Its size is set before the header because
// libarchive needs it before the data; a failed or short write throws.
void Make7z(const std::string& path, const Entries& entries) {
  struct archive* a = archive_write_new();
  if (archive_write_set_format_7zip(a) != ARCHIVE_OK || archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
    throw std::runtime_error("cannot write 7z");
  for (const auto& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.first.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.second.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    if (archive_write_header(a, entry) != ARCHIVE_OK ||
        archive_write_data(a, e.second.data(), e.second.size()) != static_cast<la_ssize_t>(e.second.size()))
      throw std::runtime_error("cannot write 7z entry");
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// Worked size for 5 x 3: a row takes 15 bytes and is padded to a stride of 16, so the pixel data
// is 48 bytes. The file is 102 bytes after the 54-byte header, made of a 14-byte file header and a
// 40-byte info header. Fields are little-endian, the positive height means rows are stored
// bottom-up, and each pixel is blue, green, red.
std::string BmpBytes(int w, int h) {
  int stride = (w * 3 + 3) & ~3;
  int dataSize = stride * h;
  std::string b(54 + static_cast<size_t>(dataSize), '\0');
  auto put32 = [&b](size_t off, uint32_t v) {
    for (int i = 0; i < 4; i++) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&b](size_t off, uint16_t v) {
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>(v >> 8);
  };
  b[0] = 'B';
  b[1] = 'M';
  // Writes the whole file size, then the offset of the pixel data and the size of the info header.
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  // Writes one plane and 24 bits per pixel; the compression field stays 0.
  put16(26, 1);
  put16(28, 24);
  put32(34, static_cast<uint32_t>(dataSize));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      size_t p = 54 + static_cast<size_t>(y * stride + x * 3);
      b[p] = static_cast<char>(x * 40);      // blue
      b[p + 1] = static_cast<char>(y * 80);  // green
      b[p + 2] = static_cast<char>(200);     // red
    }
  return b;
}

std::string Js(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Layout files go under res/layout. useLayouts checks layoutsAdded, so the provider joins the
// manager at most once per run. lp puts y in the high 16 bits and x in the low 16, so lp(3, 2) is
// 0x20003.
std::string LayoutsPrelude(const e2e::Install& inst, const Entries& layouts) {
  std::string dir = inst.work() + "/res";
  std::filesystem::create_directories(dir + "/layout");
  for (const auto& [name, xml] : layouts) e2e::WriteFile(dir + "/layout/" + name, xml);
  return "const RES = " + Js(dir) + R"JS(;
let layoutsAdded = false;
function useLayouts() {
  if (layoutsAdded) return;
  layoutsAdded = true;
  const p = k.CreateKuvoFactory().CreateResProvider(1);
  k.InitFileResProvider(p, RES);
  k.GetApp().GetResProviderMgr().AddResProvider(p);
  p.Release();  // the manager holds it
}
// A script host window made from "layout:<name>" and created.
function layoutHost(name) {
  useLayouts();
  const host = new k.JsHostWnd("layout:" + name);
  host.Create(0, 0, 0, 0, 0);
  return host;
}
const lp = (x, y) => (y << 16) | (x & 0xffff);
function click(host, x, y) {
  host.SendMessage(0x0201, 1, lp(x, y));
  host.SendMessage(0x0202, 0, lp(x, y));
}
function slot(w, evt, fn) { return k.SConnect(w, evt, null, fn); }
)JS";
}

// show turns every non-null object into "object" and anything else into its type plus its text. eq
// therefore tells 0 from 0n and "1" from 1, but treats any two objects as equal. done logs the
// failure count and returns 1 if any check failed, otherwise the code it was given.
e2e::RunResult RunChecks(const e2e::Install& inst, const std::string& body, const std::string& prelude) {
  std::string helpers = "import * as probe from " + Js(APP1_PROBE) + ";\n" +
                        R"JS(
let failures = 0;
function show(v) {
  if (typeof v === "object" && v !== null) return "object";
  return typeof v + ":" + String(v);
}
function fail(what) { failures++; k.log("FAIL " + what); }
function eq(name, got, want) {
  if (show(got) !== show(want)) fail(name + ": got " + show(got) + ", want " + show(want));
}
function ok(name, cond) { if (!cond) fail(name); }
function throwsType(name, fn, text) {
  try { fn(); } catch (e) {
    if (!(e instanceof TypeError)) fail(name + ": threw " + e);
    else if (text && String(e.message).indexOf(text) < 0) fail(name + ": message " + e.message);
    return;
  }
  fail(name + ": nothing thrown");
}
function done(code) { k.log("DONE " + failures); return failures ? 1 : code; }
)JS" + prelude;
  e2e::WriteFile(inst.work() + "/main.js", e2e::MainScript(body, helpers));
  return inst.Run({inst.work()});
}

// Collects the lines that fail wrote through k.log.
std::vector<std::string> Failures(const e2e::RunResult& r) {
  std::vector<std::string> out;
  for (const std::string& line : e2e::RunResult::Lines(r.err))
    if (line.find("FAIL ") != std::string::npos) out.push_back(line);
  return out;
}

// A run with failures logs "DONE n" with n above 0, and a run that never reached done logs
// nothing, so only a clean finish matches.
bool Finished(const e2e::RunResult& r) { return r.Count("DONE 0") == 1; }

// Adds to the checks of ExpectClean that no "Sanitizer" or "runtime error" text appears anywhere
// in the output.
bool EndedCleanly(const e2e::RunResult& r, int code) {
  return r.exitCode == code && Failures(r).empty() && Finished(r) && r.Count("Sanitizer") == 0 &&
         r.Count("runtime error") == 0;
}

// waiting starts with "a frame" and "a tick", so Quit(0) comes only after both have arrived along
// with every name added through waitFor.
const char kSettleWaits[] = R"JS(
    const waiting = new Set(["a frame", "a tick"]);
    const arrived = (what) => {
      waiting.delete(what);
      if (waiting.size === 0) k.GetApp().Quit(0);
      return 0;
    };
    const waitFor = (what) => { waiting.add(what); return () => arrived(what); };
)JS";

// The braces keep `settling` local, so SettleOn can be used more than once in one body. Both slots
// are connected before the animation and the timer start, so neither event can come first. Run
// must return 0, the code arrived gives to Quit.
std::string SettleOn(const std::string& live) {
  return "{ const settling = " + live + R"JS(;
      slot(settling, k.EVT_ANIMATION_STOP, () => arrived("a frame"));
      slot(settling, k.EVT_TIMER, () => arrived("a tick"));
      const blink = k.GetApp().LoadAnimation("anim:blink");
      settling.StartAnimation(blink);
      blink.Release();
      eq("a timer on the live window", settling.SetTimer(1, 1), 1);
      eq("the loop ended by the last of what it waited for", k.GetApp().Run(0), 0);
    }
)JS";
}

// A short alpha animation (duration 10), so the settle wait ends quickly.
void WriteSettleAnimation(const e2e::Install& inst) {
  std::filesystem::create_directories(inst.work() + "/res/anim");
  e2e::WriteFile(inst.work() + "/res/anim/blink", R"XML(<alpha duration="10" fromAlpha="1" toAlpha="0"/>)XML");
}

const char kTwoButtons[] = R"XML(<host width="100" height="80">
  <root>
    <button name="b" pos="0,0,20,20"/>
    <button name="live" pos="30,0,50,20"/>
  </root>
</host>)XML";

// Resources are written after the settle animation, so a resource named "anim/blink" replaces it;
// each call uses a fresh Install.
void ExpectReadBackClean(const Entries& layouts, const std::string& body, const Entries& resources) {
  e2e::Install inst;
  std::string prelude = LayoutsPrelude(inst, layouts);
  WriteSettleAnimation(inst);
  for (const auto& [path, xml] : resources) {
    std::filesystem::path file = inst.work() + "/res/" + path;
    std::filesystem::create_directories(file.parent_path());
    e2e::WriteFile(file.string(), xml);
  }
  e2e::RunResult r = RunChecks(inst, body, prelude);
  EXPECT_TRUE(EndedCleanly(r)) << "exit code " << r.exitCode << "\n" << r.err;
}

// The three checks are separate and each prints the output, so a bad run reports every one that
// fails.
void ExpectClean(const e2e::RunResult& r, int code) {
  EXPECT_EQ(r.exitCode, code) << r.err;
  EXPECT_EQ(Failures(r), std::vector<std::string>{}) << r.err;
  EXPECT_TRUE(Finished(r)) << r.out << r.err;
}

}  // namespace app1
