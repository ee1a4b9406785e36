// The framework factory, the application's getters and setters, timers, bitmaps and the
// script-provided attribute storage, through the real launcher.
#include <gtest/gtest.h>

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

// Runs the factory checks as a script. Each Create method must return a new object or a BigInt
// address, and a method called away from its object must throw. Callbacks given to CreateFuncSlot
// must be 0 or an address the probe handed out. A second application and provider type 9 come back
// as 0, and each created object must reach a zero count on its first Release.
TEST(Factory, CreatesObjectsOfTheirClassesAndRefusesRawCallbacks) {
  Install inst;
  // Release results are compared with 0n because eq compares type as well as text, so a plain 0
  // would fail. Host windows, slots and animator groups may come back as a BigInt address or as an
  // object, so the release helper picks probe.ReleaseRef or Release by type.
  RunResult r = RunChecks(inst, R"JS(
    const f = k.CreateKuvoFactory(), f2 = k.CreateKuvoFactory();
    ok("factory is an object", typeof f === "object" && f !== f2);
    ok("factory inherits IObjRef", typeof f.AddRef === "function" && typeof f.Release === "function");
    throwsType("method called alone", () => { const m = f.CreateXmlDoc; m(); }, "no this pointer exist");
    throwsType("method on another object", () => f.CreateXmlDoc.call({}), "no this pointer exist");

    const doc = f.CreateXmlDoc();
    eq("xml doc loads", doc.LoadString("<a><b/></a>", 0), 1);
    eq("xml doc released", doc.Release(), 0n);
    const files = f.CreateResProvider(1), module = f.CreateResProvider(0);
    ok("providers", typeof files.HasResource === "function" && typeof module.HasResource === "function");
    eq("folder provider released", files.Release(), 0n);
    eq("module provider released", module.Release(), 0n);
    eq("unknown provider type", f.CreateResProvider(9), 0);
    eq("second application", f.CreateApp(0, 0, "KUVOHOST", 0), 0);
    for (const host of [f.CreateHostWnd(), f.CreateHostWnd(5)]) {
      ok("host window made", host !== 0);
      eq("host window released", typeof host === "bigint" ? probe.ReleaseRef(host) : host.Release(), 0n);
    }

    // Callbacks are native addresses the system handed out, or 0.
    throwsType("made-up callback", () => f.CreateFuncSlot(123456, 0), "native function address");
    throwsType("callback as object", () => f.CreateFuncSlot({}, 0), "native function address");
    throwsType("made-up callback (BigInt)", () => f.CreateFuncSlot(0x7fff0000n, 0), "native function address");
    const release = o => typeof o === "bigint" ? probe.ReleaseRef(o) : o.Release();
    for (const cb of [0, 0n, probe.SlotCallback()]) {
      for (const ctx of [5, 5n]) {
        const slot = f.CreateFuncSlot(cb, ctx);
        ok("slot made", slot !== 0);
        eq("slot released", release(slot), 0n);
      }
    }
    const group = f.CreateAnimatorGroup();
    ok("animator group", group !== 0);
    eq("animator group released", release(group), 0n);
    const timer = f.CreateTimer(0);
    ok("timer over no slot", typeof timer.StartTimer === "function");
    eq("timer without slot fires nothing but starts", timer.StartTimer(1000, 0, 0), 1);
    eq("timer kill", timer.KillTimer(), undefined);
    eq("timer released", timer.Release(), 0n);
    throwsType("released timer", () => timer.KillTimer(), "no this pointer exist");
    return done(0);
  )JS");
  // Requires exit code 0, no FAIL record and exactly one "DONE 0" line.
  ExpectClean(r);
}

// Each getter call returns a fresh script view. Factories without a script class accept only 0 or
// an address handed out as that factory. The render factory can be set back from its own address,
// and the storage factory from a script object.
TEST(Application, GettersAndSettersRoundTrip) {
  Install inst;
  // GetMsgLoop(0) yields the calling thread's loop, which AddMsgLoop accepts again, while an
  // unknown thread id gives 0. Loads of missing files, a numeric document or an unknown animation
  // return 0 without throwing. So does CreateObject while no create callback is set.
  RunResult r = RunChecks(inst, R"JS(
    const app = k.GetApp(), again = k.GetApp();
    ok("two views of the application", app !== again && typeof again.GetModule === "function");
    const f = k.CreateKuvoFactory();
    eq("module handle", typeof app.GetModule(), "bigint");
    eq("no main window", app.GetMainWnd(), 0n);

    const loop = app.GetMsgLoop(0);
    ok("loop of this thread", typeof loop === "bigint" && loop !== 0n);
    eq("same loop again", app.AddMsgLoop(loop, 0), 1);
    eq("loop of another thread", app.GetMsgLoop(987654321), 0);

    // Factories of classes without a script class take only 0 or an address handed out as such a
    // factory: an object of another class is refused.
    for (const [name, get, set] of [
        ["tool-tip factory", () => app.GetToolTipFactory(), v => app.SetToolTipFactory(v)],
        ["message-loop factory", () => app.GetMsgLoopFactory(), v => app.SetMsgLoopFactory(v)]]) {
      eq(name + " unset", get(), 0);
      throwsType(name + ": another class", () => set(f), "argument 1 must be");
      throwsType(name + ": a made-up address", () => set(0x7f0000001000n), "argument 1 must be");
      set(0);
      eq(name + " cleared", get(), 0);
    }
    const render = app.GetRenderFactory();
    ok("render factory", typeof render === "bigint" && render !== 0n);
    eq("render factory set by address", app.SetRenderFactory(render), 1);
    eq("render factory kept", app.GetRenderFactory(), render);

    const storage = new k.JsAttrStorageFactory();
    eq("no storage factory", app.GetAttrStorageFactory(), 0);
    app.SetAttrStorageFactory(storage);
    const sa = app.GetAttrStorageFactory();
    ok("storage factory installed", typeof sa === "bigint" && sa !== 0n);
    app.SetAttrStorageFactory(0);
    eq("storage factory removed", app.GetAttrStorageFactory(), 0);

    eq("notify center", app.EnableNotifyCenter(1, 30), undefined);
    eq("no object without a callback", app.CreateObject("window", 1), 0);
    throwsType("made-up create callback", () => app.SetCreateObjectCallback(4096), "native function address");
    eq("create callback cleared", app.SetCreateObjectCallback(0), undefined);
    eq("xml by a number", app.LoadXmlDocment(5), 0);
    eq("missing xml", app.LoadXmlDocment("nothere.xml"), 0);
    eq("missing image", app.LoadImage("nothere.png"), 0);
    eq("no animations", app.LoadAnimation("anim:x"), 0);
    return done(0);
  )JS");
  ExpectClean(r);
}

// InitXmlNamedID needs two arrays of equal length. One argument, a string for the names, or
// lengths 2 and 3 each return 0 and leave the table as it was, so NamedId("a") stays -1.
TEST(Application, InitXmlNamedIdArgumentRules) {
  Install inst;
  // Worked case: names ["first", n49, 42] with ids [11, 49, -3] are stored whole, and the number
  // is stored as the text "42", so NamedId("42") is -3. Two empty arrays succeed and replace the
  // whole table, so "first" reads -1 afterwards.
  RunResult r = RunChecks(inst, R"JS(
    const app = k.GetApp();
    const n49 = "n".repeat(49);
    eq("one argument", app.InitXmlNamedID(["a"]), 0);
    eq("string for names", app.InitXmlNamedID("ab", [1, 2]), 0);
    eq("lengths 2 and 3", app.InitXmlNamedID(["a", "b"], [1, 2, 3]), 0);
    eq("nothing reached the framework", probe.NamedId("a"), -1);
    eq("two names", app.InitXmlNamedID(["first", n49, 42], [11, 49, -3]), 1);
    eq("first id", probe.NamedId("first"), 11);
    eq("49 characters in full", probe.NamedId(n49), 49);
    eq("number as its decimal text", probe.NamedId("42"), -3);
    eq("empty tables", app.InitXmlNamedID([], []), 1);
    eq("table replaced", probe.NamedId("first"), -1);
    return done(0);
  )JS");
  ExpectClean(r);
}

// Timers over slots with contexts 1 to 4 call the probe's callback, which records each context in
// probe.Calls. One-shots must fire in due order, and a killed repeating timer must stop firing.
TEST(Timers, FireByDueTimeAndStopOnKill) {
  Install inst;
  // Worked order: timers[0] (context 1) at 20 ms, timers[3] (context 4) at 120 ms and timers[1]
  // (context 2) at 300 ms give "1,4,2". The repeating elapse 2^32 + 5 is cut to 5 ms. poll runs
  // every 5 ms inside app.Run. After the kill it waits 100 ms and requires the record to be
  // unchanged and made only of context 3, then releases the timers and quits with 7.
  RunResult r = RunChecks(inst, R"JS(
    const app = k.GetApp(), f = k.CreateKuvoFactory(), cb = probe.SlotCallback();
    const slots = [1, 2, 3, 4].map(n => f.CreateFuncSlot(cb, n));
    const timers = slots.map(s => f.CreateTimer(s));
    // The timers keep their slots.
    slots.forEach(s => typeof s === "bigint" ? probe.ReleaseRef(s) : s.Release());
    eq("non-positive elapse", timers[0].StartTimer(0, 0, 0), 0);
    eq("missing arguments are 0", timers[0].StartTimer(), 0);
    eq("start 300", timers[1].StartTimer(300, 0, 0), 1);
    eq("start 20", timers[0].StartTimer(20, 0, 0), 1);
    eq("start 120", timers[3].StartTimer(120, 0, 0), 1);
    let phase = 0, frozen = "";
    const finish = () => {
      timers.forEach((t, i) => eq("timer " + i + " released", t.Release(), 0n));
      app.Quit(7);
    };
    const poll = () => {
      const calls = probe.Calls(), n = calls ? calls.split(",").length : 0;
      if (phase === 0 && n >= 3) {
        eq("one-shots in due order", calls, "1,4,2");
        probe.Reset();
        // BigInt: the low 32 bits of the elapse.
        eq("repeating start", timers[2].StartTimer((1n << 32n) + 5n, 1, 1n << 40n), 1);
        phase = 1;
      } else if (phase === 1 && n >= 3) {
        eq("kill", timers[2].KillTimer(), undefined);
        frozen = probe.Calls();
        phase = 2;
        os.setTimeout(() => {
          eq("nothing after KillTimer", probe.Calls(), frozen);
          ok("only the repeating timer", /^3(,3)*$/.test(frozen));
          finish();
        }, 100);
        return;
      }
      os.setTimeout(poll, 5);
    };
    os.setTimeout(poll, 5);
    const code = app.Run(0);
    return done(code);
  )JS");
  // 7 is the code that finish passes to Quit; Run returns it, and done passes it on when no check
  // failed.
  ExpectClean(r, 7);
}

// A 5 x 3 bitmap is loaded, measured and cloned; Clone fills an array and throws TypeError for any
// other target. Save picks the format from the extension in either case, and each saved file must
// load back at 5 x 3. An unknown or missing extension, no path or a number returns 0.
TEST(Bitmaps, LoadSizeCloneAndSaveInEveryFormat) {
  Install inst;
  // The bitmap is written before the run so that the script finds it under DIR, which the prelude
  // sets to the same work folder.
  e2e::WriteFile(inst.work() + "/in.bmp", app1::BmpBytes(5, 3));
  RunResult r = RunChecks(inst, R"JS(
    const app = k.GetApp();
    const bmp = app.LoadImage(DIR + "/in.bmp");
    ok("bitmap loaded", typeof bmp === "object");
    eq("width", bmp.Width(), 5);
    eq("height", bmp.Height(), 3);
    const out = [];
    eq("clone", bmp.Clone(out), 0);
    eq("clone width", out[0].Width(), 5);
    eq("clone released", out[0].Release(), 0n);
    throwsType("clone into an address", () => bmp.Clone(4096));
    throwsType("clone without a place", () => bmp.Clone());
    throwsType("clone into a bitmap", () => bmp.Clone(bmp));

    for (const name of ["a.bmp", "b.jpg", "c.JPEG", "d.gif", "e.tiff", "f.webp", "g.png", "h.tif", "i.Png"]) {
      eq("save " + name, bmp.Save(DIR + "/" + name), 1);
      const back = app.LoadImage(DIR + "/" + name);
      ok("decoded " + name, typeof back === "object");
      if (typeof back === "object") {
        eq("size of " + name, back.Width() + "x" + back.Height(), "5x3");
        back.Release();
      }
    }
    for (const name of ["j.xyz", "noext", "dir.d/file"]) eq("refused " + name, bmp.Save(DIR + "/" + name), 0);
    eq("save without a path", bmp.Save(), 0);
    eq("save with a number", bmp.Save(5), 0);
    eq("bitmap released", bmp.Release(), 0n);
    return done(0);
  )JS",
                          "const DIR = " + Js(inst.work()) + ";");
  ExpectClean(r);
  // After the run, each saved file must begin with its format's signature bytes.
  struct Magic {
    const char* file;
    std::string head;
  };
  const Magic magics[] = {{"a.bmp", "BM"},
                          {"b.jpg", "\xFF\xD8"},
                          {"c.JPEG", "\xFF\xD8"},
                          {"d.gif", "GIF8"},
                          {"e.tiff", std::string("II*\0", 4)},
                          {"g.png", "\x89PNG"},
                          {"h.tif", std::string("II*\0", 4)},
                          {"i.Png", "\x89PNG"}};
  for (const Magic& m : magics) {
    std::string data = e2e::ReadFile(inst.work() + "/" + m.file);
    EXPECT_EQ(data.substr(0, m.head.size()), m.head) << m.file;
  }
  // A RIFF file keeps a size field between "RIFF" and "WEBP", so the four bytes at offset 0 and
  // the four at offset 8 are joined and compared.
  std::string webp = e2e::ReadFile(inst.work() + "/f.webp");
  EXPECT_EQ(webp.substr(0, 4) + webp.substr(8, 4), "RIFFWEBP");
  // A refused save must leave nothing readable under that name.
  for (const char* refused : {"j.xyz", "noext"}) EXPECT_EQ(e2e::ReadFile(inst.work() + "/" + refused), "") << refused;
}

// Each AskStorage call asks the script factory for one window. With no function in onNeedStorage
// the answer is E_FAIL. A truthy return accepts and gives 0, while a falsy return or a throw
// declines and gives 1.
TEST(AttrStorage, AskedPerWindow) {
  Install inst;
  // Replies 0, "", null and undefined give 1, while "yes" and {} give 0. Both properties read back
  // as undefined, and this is cbHandler only when that is an object, so 7 gives undefined. The
  // storage calls act on the last accepted window: a set overwrites, and names are case-sensitive.
  // The map keeps 17 bins for 38 entries ("Name", "" and 36 keys) and moves to 53 at the 39th.
  // Windows 0x104, 0x105, 0x20 and 0x21 were accepted, hence four storages released.
  RunResult r = RunChecks(inst, R"JS(
    const app = k.GetApp();
    const E_FAIL = -2147467259;
    const fac = new k.JsAttrStorageFactory(1, 2);
    app.SetAttrStorageFactory(fac);
    eq("no callback", probe.AskStorage(0x10), E_FAIL);
    fac.onNeedStorage = 5;
    eq("callback not a function", probe.AskStorage(0x10), E_FAIL);

    const seen = [];
    const handler = { name: "handler" };
    fac.onNeedStorage = function (w) { seen.push([this, w]); return answers.shift(); };
    eq("write-only callback", fac.onNeedStorage, undefined);
    const replies = [0, "", null, undefined, "yes", {}];
    let answers = replies.slice();
    const results = replies.map((_, i) => probe.AskStorage(0x100 + i));
    eq("answers", results.join(","), "1,1,1,1,0,0");
    // The window reaches the callback as an IWindow object (the probe passes made-up addresses,
    // so nothing is called on it).
    eq("window passed", seen.map(s => typeof s[1].GetID).join(), Array(6).fill("function").join());
    ok("this undefined without cbHandler", seen.every(s => s[0] === undefined));

    fac.cbHandler = handler;
    eq("write-only handler", fac.cbHandler, undefined);
    answers = [1];
    eq("accepted with handler", probe.AskStorage(0x20), 0);
    ok("this is cbHandler", seen[seen.length - 1][0] === handler);
    fac.cbHandler = 7;
    answers = [1];
    probe.AskStorage(0x21);
    ok("this undefined for a number handler", seen[seen.length - 1][0] === undefined);

    // The storage of the last accepted window.
    probe.StorageSet("Name", "one");
    probe.StorageSet("Name", "two");
    probe.StorageSet("", "empty");
    eq("second value kept", probe.StorageGet("Name"), "1:two");
    eq("case matters", probe.StorageGet("name"), "0:untouched");
    eq("empty name", probe.StorageGet(""), "1:empty");
    eq("bins at first", probe.StorageBins(), 17);
    for (let i = 0; i < 36; i++) probe.StorageSet("k" + i, "v" + i);
    eq("38 fit the first bins", probe.StorageBins(), 17);
    probe.StorageSet("k36", "v36");
    eq("39th grows the map", probe.StorageBins(), 53);
    let all = true;
    for (let i = 0; i < 37; i++) all = all && probe.StorageGet("k" + i) === "1:v" + i;
    ok("all retrievable", all);

    fac.onNeedStorage = () => { throw new Error("storage callback broke"); };
    eq("throwing callback declines", probe.AskStorage(0x30), 1);
    eq("storages released", probe.ReleaseStorages(), 4);
    // Left installed: the application still holds it when the script ends.
    app.SetAttrStorageFactory(fac);
    return done(0);
  )JS");
  ExpectClean(r);
  // The thrown message must reach the error output exactly once.
  EXPECT_EQ(r.Count("storage callback broke"), 1) << r.err;
}

// Once the closure ends and std.gc runs, the cycle through cbHandler does not keep the script
// object alive. The factory stays installed but declines with E_FAIL without calling the script
// again.
TEST(AttrStorage, FactoryOutlivesItsScriptObjectWithoutCallingScript) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const app = k.GetApp();
    let calls = 0;
    (() => {
      const fac = new k.JsAttrStorageFactory();
      fac.cbHandler = fac;  // a cycle through the native object
      fac.onNeedStorage = () => { calls++; return 1; };
      app.SetAttrStorageFactory(fac);
      eq("asked while alive", probe.AskStorage(0x40), 0);
    })();
    std.gc();
    eq("declined once the script object is gone", probe.AskStorage(0x41), -2147467259);
    eq("no script call after", calls, 1);
    ok("still installed", app.GetAttrStorageFactory() !== 0);
    probe.ReleaseStorages();
    return done(0);
  )JS");
  ExpectClean(r);
}

}  // namespace
