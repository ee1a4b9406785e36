// Scripts that once crashed or hung the process, one row each: every row now runs to a clean exit
// (no sanitizer report in the sanitizer build) and prints what the script saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rows.h"

using hostile::RunRows;

namespace {

// Release gives back only references the script holds: what others hold stays alive.
TEST(Hostile, ReleaseOfWhatTheScriptDoesNotHold) {
  // Each row gives a name, a script and the lines its "R " prints must show, in order; a thrown
  // error shows as its name and message. Releasing the application twice yields 1 both times and
  // GetModule still answers a bigint, so the script's releases never take the count below what
  // others hold. A provider the manager holds likewise reads 1 after each of two releases. In the
  // valueOf rows the object is released while its own argument converts, so the call finds its
  // this gone, and the log manager stays gone for start. The HttpRequest row runs up to 200 slices
  // of 10 until onError has set reported.
  RunRows({
      {"the application released",
       R"JS(
        const a = k.GetApp();
        print("R " + show(() => [a.Release(), a.Release(), typeof a.GetModule()]));
       )JS",
       {"1,1,bigint"}},
      {"the application ended",
       R"JS(
        k.GetApp().OnFinalRelease();
        print("R " + show(() => [k.GetApp().GetMainWnd(), slice(1)]));
       )JS",
       {"0,0"}},
      {"the running script factory dropped",
       R"JS(
        k.GetApp().SetScriptFactory(null);
        std.gc();
        print("R " + show(() => slice(5)));
       )JS",
       {"0"}},
      {"a reference on the application left at exit, with a transfer on the worker",
       R"JS(
        k.GetApp().AddRef();
        new k.HttpRequest("http://127.0.0.1:9/", "get").Execute();
        print("R " + show(() => k.GetApp().AddRef()));
       )JS",
       {"3"}},
      {"a provider in the resource manager released twice",
       R"JS(
        const p = k.CreateKuvoFactory().CreateResProvider(1);
        k.GetApp().GetResProviderMgr().AddResProvider(p, null);
        print("R " + show(() => [p.Release(), p.Release(), p.HasResource("a", "b")]));
       )JS",
       {"1,1,0"}},
      {"a borrowed provider after the manager let it go",
       R"JS(
        const m = k.GetApp().GetResProviderMgr();
        const p = k.CreateKuvoFactory().CreateResProvider(1);
        m.AddResProvider(p, null);
        p.Release();
        const head = m.GetHeadResProvider();
        m.RemoveAll();
        std.gc();
        print("R " + show(() => [head.HasResource("a", "b"), head.Release()]));
       )JS",
       {"0,0"}},
      {"a log manager released inside the conversion of its own argument",
       R"JS(
        const m = k.CreateLogMgr();
        print("R " + show(() => m.setLoggerLevel({ valueOf() { m.Release(); return 1; } }, 1)));
        print("R " + show(() => m.start()));
       )JS",
       {"TypeError: no this pointer exist", "TypeError: no this pointer exist"}},
      {"a timer released while its start converts",
       R"JS(
        const t = k.CreateKuvoFactory().CreateTimer(0);
        print("R " + show(() => t.StartTimer({ valueOf() { t.Release(); return 10; } }, 0, 0)));
       )JS",
       {"TypeError: no this pointer exist"}},
      {"a document released while a setter of it converts",
       R"JS(
        const d = k.CreateKuvoFactory().CreateXmlDoc();
        print("R " + show(() => d.SaveFile("x.xml", null, { valueOf() { d.Release(); return 0; } }, 0)));
       )JS",
       {"TypeError: no this pointer exist"}},
      {"HttpRequest run, then released again and again",
       R"JS(
        const r = new k.HttpRequest("http://127.0.0.1:9/", "get");
        let reported = false;
        r.onError = () => { reported = true; };
        r.Execute();
        print("R " + show(() => [r.Release(), r.Release(), r.Release()].every((n) => n >= 1n)));
        std.gc();
        for (let i = 0; i < 200 && !reported; i++) slice(10);
        print("R " + reported);
       )JS",
       {"true", "true"}},
  });
}

// Values of a document go dead with the document, whatever made it.
TEST(Hostile, NodesOfADocumentThatIsGone) {
  // After Release of a document, its root, a child and an attribute taken from it all throw, while
  // a node copied with new k.SXmlNode still answers, with an empty name, which is why the expected
  // second line ends in a bare comma. In the last row the node the script keeps does not show in
  // the counts the document reports: AddRef gives 2, then two releases give 1 and 0, even though c
  // was still read after a collection.
  RunRows({
      {"the root of a factory-made document",
       R"JS(
        const d = k.CreateKuvoFactory().CreateXmlDoc(), n = d.Root();
        d.Release();
        print("R " + show(() => n.Name()));
       )JS",
       {"TypeError: no this pointer exist"}},
      {"nodes and attributes of a loaded document",
       R"JS(
        const d = k.CreateKuvoFactory().CreateXmlDoc();
        d.LoadString('<a b="1"><c/></a>', 0);
        const r = d.Root(), c = r.AppendChild("c"), at = c.AppendAttribute("x");
        const copy = new k.SXmlNode(c);
        print("R " + show(() => [c.Name(), at.Name(), copy.Name()]));
        d.Release();
        print("R " + show(() => [show(() => r.Name()), show(() => c.Name()), show(() => at.Name()), copy.Name()]));
       )JS",
       {"c,x,c",
        "TypeError: no this pointer exist,TypeError: no this pointer exist,TypeError: no this pointer exist,"}},
      {"a node keeps its document while the script holds it",
       R"JS(
        const d = k.CreateKuvoFactory().CreateXmlDoc();
        const c = d.Root().AppendChild("c");
        std.gc();
        print("R " + show(() => [c.Name(), d.AddRef(), d.Release(), d.Release()]));
       )JS",
       {"c,2,1,0"}},
  });
}

// Arguments: the class is always checked, an address only goes where it was handed out for, and
// a number is never read as memory.
TEST(Hostile, ArgumentsOfTheWrongKind) {
  // An interface argument names the class it wants, while the factory setters, AddMsgLoop and
  // SetRealWndHandler take only 0 or an address the system handed out for that slot. An address
  // read back from GetAttrStorageFactory or GetRenderFactory goes in again, even after
  // SetRenderFactory(0) and a collection, and reads back equal. Plain numbers, 4096n included,
  // never pass as buffers, while 0 is taken and returns 0. For tr, an offset into a string's
  // buffer is refused and the buffer itself is taken; once ReleaseBuffer and a 5000-character
  // append have grown the string, its old buffer address is refused too.
  RunRows({
      {"an object of another class for an interface argument",
       R"JS(
        const a = k.GetApp(), f = k.CreateKuvoFactory(), r = new k.CRect(1, 2, 3, 4);
        print("R " + show(() => f.CreateTimer(r)));
        for (const set of ["SetToolTipFactory", "SetMsgLoopFactory", "SetRenderFactory", "SetAttrStorageFactory"])
          print("R " + set + " " + show(() => a[set](new k.SStringW("x"))));
        print("R " + show(() => a.AddMsgLoop(r, 1)));
        print("R " + show(() => a.SetRealWndHandler(new k.SStringW("x"))));
       )JS",
       {"TypeError: argument 1 must be IEvtSlot",
        "SetToolTipFactory TypeError: argument 1 must be 0 or an address handed out by the system for it",
        "SetMsgLoopFactory TypeError: argument 1 must be 0 or an address handed out by the system for it",
        "SetRenderFactory TypeError: argument 1 must be 0 or an address handed out by the system for it",
        "SetAttrStorageFactory TypeError: argument 1 must be 0 or an address handed out by the system for it",
        "TypeError: argument 1 must be 0 or an address handed out by the system for it",
        "TypeError: argument 1 must be 0 or an address handed out by the system for it"}},
      {"the attribute-storage factory still installs",
       R"JS(
        const a = k.GetApp(), s = new k.JsAttrStorageFactory();
        a.SetAttrStorageFactory(s);
        const addr = a.GetAttrStorageFactory();
        a.SetAttrStorageFactory(0);
        a.SetAttrStorageFactory(addr);
        print("R " + show(() => [a.GetAttrStorageFactory() === addr, a.SetAttrStorageFactory(0)]));
       )JS",
       {"true,undefined"}},
      {"an address handed out for another type",
       R"JS(
        const m = k.CreateKuvoFactory().CreateMenuEx(0), c = k.CreateHttpClient();
        print("R " + show(() => c.Request(m, "http://127.0.0.1:9/", 0, 0, 0)));
        print("R " + show(() => c.Request(k.GetApp().GetMsgLoop(0), "http://127.0.0.1:9/", 0, 0, 0)));
        print("R " + show(() => k.GetApp().AddMsgLoop(k.GetApp().GetRenderFactory(), 0)));
        c.Release();
       )JS",
       {"TypeError: argument 1 must be IStringA",
        "TypeError: argument 1 must be object or an address handed out by the system",
        "TypeError: argument 1 must be object or an address handed out by the system"},
       true},
      {"a stale render-factory address",
       R"JS(
        const a = k.GetApp(), render = a.GetRenderFactory();
        a.SetRenderFactory(0);
        std.gc();
        print("R " + show(() => [a.SetRenderFactory(render), a.GetRenderFactory() === render]));
       )JS",
       {"1,true"}},
      {"numbers for the buffer loaders",
       R"JS(
        const d = new k.SXmlDoc();
        for (const [name, buf] of [["LoadBufferInplace", 7], ["LoadBuffer", 4096], ["LoadBufferInplaceOwn", 4096n]])
          print("R " + name + " " + show(() => d[name](buf, 16, 0, 0)));
        print("R " + show(() => d.LoadBuffer(0, 16, 0, 0)));
       )JS",
       {"LoadBufferInplace TypeError: argument 1 must be an ArrayBuffer, a typed array or 0",
        "LoadBuffer TypeError: argument 1 must be an ArrayBuffer, a typed array or 0",
        "LoadBufferInplaceOwn TypeError: argument 1 must be an ArrayBuffer, a typed array or 0", "0"}},
      {"text output only into a string's own buffer",
       R"JS(
        const mgr = k.CreateTranslatorMgr(), s = new k.SStringW("OK"), c = new k.SStringW(""), o = new k.SStringW();
        const buf = o.GetBufferSetLength(8);
        print("R " + show(() => mgr.tr(s, c, 4096, 8)));
        print("R " + show(() => mgr.tr(s, c, buf + 16n, 8)));
        print("R " + show(() => mgr.tr(s, c, buf, 1000000)));
        o.ReleaseBuffer(-1);
        o.AppendStr("x".repeat(5000), -1);
        print("R " + show(() => mgr.tr(s, c, buf, 8)));
        mgr.Release();
       )JS",
       {"TypeError: argument 3 must be 0, an ArrayBuffer, a typed array or a string's buffer",
        "TypeError: argument 3 must be 0, an ArrayBuffer, a typed array or a string's buffer", "0",
        "TypeError: argument 3 must be 0, an ArrayBuffer, a typed array or a string's buffer"}},
      {"an object of another class as a translation source",
       R"JS(
        const mgr = k.CreateTranslatorMgr(), out = [];
        mgr.CreateTranslator(out);
        print("R " + show(() => out[0].Load(new k.CRect(1, 2, 3, 4), 1)));
        print("R " + show(() => out[0].Load(4096, 1)));
        out[0].Release();
        mgr.Release();
       )JS",
       {"TypeError: argument 1 must be IXmlNode or 0", "TypeError: argument 1 must be IXmlNode or 0"}},
  });
}

// The fuzzer's findings (each its reproducer, printing what the script now sees).
TEST(Hostile, FuzzerFindings) {
  // The text a call throws once the native object behind a wrapper has gone, whether by Release
  // (row 17), OnFinalRelease of a document (row 05) or a release inside its own argument's
  // conversion (row 14).
  const char* kNotThere = "TypeError: no this pointer exist";
  // Used for calls whose full texts differ elsewhere in this file: CreateTimer with a CRect names
  // IEvtSlot, and SetAttrStorageFactory with an object of another class speaks of an address
  // handed out for it; the rows using this constant share only the words before the dots.
  const char* kWrongArg = "TypeError: argument 1 must be ...";
  // Row 02: a builder the log manager holds returns 2 from the script's Release, and after the
  // manager drops it and a collection, AddRef and Release read 2 and 1. Row 03: after
  // OnFinalRelease the application still returns its translator as an object. Rows 11 and 12:
  // numbers are refused as buffers, while a typed array takes sizes of -1, 2147483647 and 2 ** 53,
  // returning 0, 1, 1. Row 15: 0x7fffffff times 3 is 6442450941, less 2 ** 32 gives 2147483645.
  // Row 17: a zero-length typed array and a frozen array refuse index 0, and the setter's own
  // error comes through unchanged.
  RunRows({
      {"01 the application released", R"JS(print("R " + show(() => k.GetApp().Release()));)JS", {"1"}},
      {"02 a builder and a storage factory that others hold, released by script",
       R"JS(
        const b = new k.JsLogFileBuilder(), mgr = k.CreateLogMgr();
        mgr.setOutputFileBuilder(b);
        print("R " + show(() => b.Release()));
        mgr.setOutputFileBuilder(null);
        std.gc();
        print("R " + show(() => [b.AddRef(), b.Release()]));
        mgr.Release();
        const s = new k.JsAttrStorageFactory();
        k.GetApp().SetAttrStorageFactory(s);
        print("R " + show(() => s.Release()));
        k.GetApp().SetAttrStorageFactory(0);
       )JS",
       {"2", "2,1", "2"}},
      {"03 OnFinalRelease of an object the application holds",
       R"JS(
        const tm = k.CreateTranslatorMgr(), a = k.GetApp();
        print("R " + show(() => a.SetAttrStorageFactory(tm)));
        a.SetTranslator(tm);
        tm.OnFinalRelease();
        print("R " + show(() => [typeof a.GetTranslator(), tm.Release()]));
        a.SetTranslator(0);
       )JS",
       {kWrongArg, "object,1"}},
      {"04 HttpRequest released once after Execute",
       R"JS(
        const r = new k.HttpRequest();
        r.Execute();
        print("R " + show(() => r.Release() >= 1n));
        std.gc();
        slice(50);
       )JS",
       {"true"}},
      {"05 a node of a factory-made document after its release",
       R"JS(
        const doc = k.CreateKuvoFactory().CreateXmlDoc(), node = doc.Root();
        doc.OnFinalRelease();
        print("R " + show(() => node.IsEmpty()));
       )JS",
       {kNotThere}},
      {"06 CreateTimer with a string",
       R"JS(print("R " + show(() => k.CreateKuvoFactory().CreateTimer(new k.SStringA())));)JS",
       {kWrongArg}},
      {"07 AddMsgLoop with an HTTP client",
       R"JS(
        const c = k.CreateHttpClient();
        print("R " + show(() => k.GetApp().AddMsgLoop(c, 1)));
        c.Release();
        print("R " + slice(0));
       )JS",
       {kWrongArg, "0"}},
      {"08 a wide string's buffer as the answer text",
       R"JS(
        const text = new k.SStringW("x"), c = k.CreateHttpClient();
        print("R " + show(() => c.Request(text.GetBuffer(8))));
        c.Release();
       )JS",
       {kWrongArg}},
      {"09 a window address as the application of SetXmlTranslator",
       R"JS(
        const wnd = k.CreateKuvoFactory().CreateNativeWnd();
        print("R " + show(() => k.SetXmlTranslator(wnd, "x.xml")));
       )JS",
       {kWrongArg},
       true},
      {"10 a string buffer that moved, as a render factory",
       R"JS(
        const s = new k.SStringA("text"), addr = s.GetBuffer(16);
        s.SetLength(4096);
        print("R " + show(() => k.GetApp().SetRenderFactory(addr)));
       )JS",
       {kWrongArg}},
      {"11 and 12 numbers and sizes for the buffer loaders",
       R"JS(
        const d = new k.SXmlDoc(), u = new Uint8Array([60, 97, 47, 62]);
        print("R " + show(() => d.LoadBuffer(7, 3)));
        print("R " + show(() => d.LoadBufferInplace(-1, 256)));
        print("R " + show(() => [d.LoadBufferInplace(u, -1), d.LoadBufferInplace(u, 2147483647), d.LoadBuffer(u, 2 ** 53)]));
       )JS",
       {kWrongArg, kWrongArg, "0,1,1"}},
      {"13 Run without a message loop",
       R"JS(
        const app = k.GetApp();
        app.RemoveMsgLoop(0);
        os.setTimeout(() => app.Quit(0), 10);
        print("R " + app.Run(0));
       )JS",
       {"-1"}},
      {"14 a log manager released while its argument converts",
       R"JS(
        const m = k.CreateLogMgr();
        print("R " + show(() => m.setLoggerLevel({ valueOf() { m.Release(); return 1; } }, 1)));
       )JS",
       {kNotThere}},
      {"15 Math.imul of large numbers", R"JS(print("R " + Math.imul(0x7fffffff, 3));)JS", {"2147483645"}},
      {"16 LoadFile of a folder", R"JS(print("R " + new k.SXmlDoc().LoadFile(workDir));)JS", {"0"}},
      {"17 a created translator that its out-object refuses",
       R"JS(
        const mgr = k.CreateTranslatorMgr(), setter = {};
        let seen;
        Object.defineProperty(setter, 0, { set(t) { seen = t; t.Release(); throw new Error("refused"); } });
        print("R " + show(() => mgr.CreateTranslator(new Uint8Array(0))));
        print("R " + show(() => mgr.CreateTranslator(Object.freeze([]))));
        print("R " + show(() => mgr.CreateTranslator(setter)));
        // The call gave its reference back; the wrapper the setter kept still works, and the
        // script's own reference is the last one.
        print("R " + show(() => [seen.AddRef(), seen.Release()]));
        print("R " + show(() => seen.Release()));
        std.gc();
        mgr.Release();
       )JS",
       {"TypeError: out-of-bound numeric index", "TypeError: object is not extensible", "Error: refused", "1,0",
        kNotThere}},
  });
}

// Windows, their painters and drop targets after their host went, and events from other classes.
// A result of "..." only asks that the call ends cleanly: the host may or may not be collected yet.
TEST(Hostile, WindowFindings) {
  // FireEvent checks the class of its argument: a rectangle, a string, the application and the
  // plain number 12345 all get this text, the number never being taken as an address.
  const char* kNotEvent = "TypeError: argument 1 must be IEvtArgs or 0";
  // Row 24: undefined, null and 0 all count as no animation, and GetAnimation then reads 0. Row
  // 25: each maker's painter reports a root while its host lives, then GetRoot 0 once the host is
  // dropped and collected, while its name and class stay. Row 26: the outer Destroy returns 1, the
  // one its destroy handler makes returns 0, and a later one 0. Row 27: a second window object
  // cannot subclass the owner's native window (0, no handle). Row 28: edges past the int32 range
  // hold at its limit: 2147483647 + 10 stays 2147483647, and that right edge less 10 is
  // 2147483637.
  RunRows({
      // The painter lives on while the script shows it; its counts leave out the binding's reference.
      {"18 the painter of a host that was never created, after the host is collected",
       R"JS(
        let h = new k.JsHostWnd();
        const p = h.GetNcPainter();
        h = null;
        std.gc();
        print("R " + show(() => [p.AddRef(), p.Release()]));
       )JS",
       {"1,0"}},
      {"19 SetAttrHandler of a painter with no argument and with a made-up address",
       R"JS(
        const h = new k.JsHostWnd(), p = h.GetNcPainter();
        print("R " + show(() => p.SetAttrHandler()));
        print("R " + show(() => p.SetAttrHandler(12345)));
       )JS",
       {"undefined", "TypeError: argument 1 must be native function address"}},
      {"20 the painter of a dialog after the dialog is collected",
       R"JS(
        let d = new k.JsHostDialog();
        const p = d.GetNcPainter();
        d = null;
        std.gc();
        print("R " + show(() => [p.GetName(), p.GetID()]));
       )JS",
       {"..."}},
      {"21 the root of a destroyed and collected host: rectangle, name, drop target",
       R"JS(
        let h = new k.JsHostWnd();
        h.Create(0, 0, 0, 100, 100);
        const root = h.GetIRoot();
        h.DestroyWindow();
        h = null;
        std.gc();
        print("R " + show(() => [root.GetClientRect(new k.CRect()), root.GetName()]));
        print("R " + show(() => root.RegisterDragDrop(new k.SDropTarget())));
       )JS",
       {"...", "..."}},
      {"22 objects of other classes given to FireEvent",
       R"JS(
        const h = new k.JsHostWnd();
        h.Create(0, 0, 0, 100, 100);
        const root = h.GetIRoot();
        for (const x of [new k.CRect(), new k.SStringA("x"), k.GetApp(), 12345])
          print("R " + show(() => root.FireEvent(x)));
        h.DestroyWindow();
       )JS",
       {kNotEvent, kNotEvent, kNotEvent, kNotEvent}},
      {"24 a root's animation set and started with none",
       R"JS(
        const r = new k.JsHostDialog().GetIRoot();
        for (const x of [undefined, null, 0])
          print("R " + show(() => [r.StartAnimation(x), r.SetAnimation(x), r.GetAnimation()]));
       )JS",
       {"undefined,undefined,0", "undefined,undefined,0", "undefined,undefined,0"}},
      {"25 the painter of a host that is gone: made, created and destroyed, of a window or a dialog",
       R"JS(
        const make = [
          () => new k.JsHostWnd(),
          () => new k.JsHostDialog(),
          () => { const h = new k.JsHostWnd(); h.Create(0, 0, 0, 100, 100); h.DestroyWindow(); return h; },
          () => { const d = new k.JsHostDialog(); d.Create(0, 0, 0, 100, 100); d.DestroyWindow(); return d; },
        ];
        for (const m of make) {
          let h = m();
          const p = h.GetNcPainter();
          p.SetName("frame");
          const before = p.GetRoot() !== 0;
          h = null;
          std.gc();
          print("R " + show(() => [before, p.GetRoot(), p.GetName(), p.IsClass("ncpainter"), p.GetObjectClass()]));
        }
       )JS",
       {"true,0,frame,1,ncpainter", "true,0,frame,1,ncpainter", "true,0,frame,1,ncpainter",
        "true,0,frame,1,ncpainter"}},
      {"26 a window destroyed again from its own destroy handler",
       R"JS(
        const h = new k.JsHostWnd();
        h.Create(0, 0, 0, 100, 100);
        const root = h.GetIRoot();
        const again = [];
        k.SConnect(root, k.EVT_DESTROY, null, () => { again.push(root.Destroy()); return true; });
        print("R " + show(() => root.Destroy()));
        print("R " + show(() => again));
        print("R " + show(() => root.Destroy()));
        h.DestroyWindow();
       )JS",
       {"1", "0", "0"}},
      // A native window that another window object made or subclassed is refused: taking its
      // procedure, already ours, as the previous one looped until the stack ran out.
      {"27 a native window subclassed by a second window object, and by its own",
       R"JS(
        const f = k.CreateKuvoFactory();
        const owner = f.CreateNativeWnd(), other = f.CreateNativeWnd();
        const hwnd = owner.CreateNative("", 0, 0, 0, 0, 10, 10, 0, 0, 0);
        print("R " + show(() => [other.SubclassWindow(hwnd), other.GetHwnd(), owner.SendMessage(0x0401, 0, 0)]));
        print("R " + show(() => [owner.SubclassWindow(hwnd), owner.GetHwnd() === hwnd]));
        other.Release();
        owner.DestroyWindow();
        owner.Release();
       )JS",
       {"0,0,0", "0,true"}},
      {"28 windows moved and placed at the ends of the coordinate range",
       R"JS(
        const h = new k.JsHostWnd();
        h.Create(0, 0, 0, 100, 100);
        const root = h.GetIRoot();
        root.CreateChildrenFromXml('<window name="a" pos="10,10,-10,-10"/><window name="b" pos="-2147483648,0,-2147483648,5"/>');
        const rect = (w) => { const r = w.GetWindowRect(); return [r.left, r.top, r.right, r.bottom]; };
        print("R " + show(() => { root.Move2(2147483647, 2147483647, 100, 100); return rect(root.FindIChildByName("a")); }));
        print("R " + show(() => { root.Move2(-2147483648, 0, 2147483647, 10); return rect(root.FindIChildByName("b")); }));
        h.DestroyWindow();
       )JS",
       {"2147483647,2147483647,2147483637,2147483637", "-2147483648,0,-2147483648,5"}},
      {"23 a dialog created at the largest size is scaled without overflow",
       R"JS(
        const d = new k.JsHostDialog();
        print("R " + show(() => d.Create(0, 0, 0, 2147483647, 2147483647) !== 0));
        d.DestroyWindow();
       )JS",
       {"true"}},
  });
}

// The sweep's findings (tests/sweep): the engine's own functions with values at the ends of their
// ranges. Each row is the smallest script that showed the fault.
TEST(Hostile, SweepFindings) {
  // Date texts whose digit runs or years pass what a time value holds parse to NaN, and Date.UTC,
  // the Date constructor and setFullYear give NaN past the range, while Date.UTC(275760, 8, 13) is
  // exactly 8.64e15 ms, the largest time value ECMAScript allows, and an ordinary ISO text still
  // parses. A lone surrogate in source text is a SyntaxError, yet inside a string literal it is
  // kept as one code unit, so length reads 1.
  RunRows({
      {"date texts with runs of 19 digits and more, and years past +-10^15",
       R"JS(
        print("R " + show(() => [Date.parse("9223372036854775807"), Date.parse("+9223372036854775807-01-01"),
                                 Date.parse("Jan 1 99999999999999999999"), Date.parse(String(2n ** 64n))]));
        print("R " + show(() => [Date.UTC(1e300), Date.UTC(-1e20, 0), new Date(2e15, 0).getTime(),
                                 new Date(0).setFullYear(1e16)]));
        print("R " + show(() => [Date.UTC(275760, 8, 13), Date.parse("2024-05-06T07:08:09Z")]));
       )JS",
       {"NaN,NaN,NaN,NaN", "NaN,NaN,NaN,NaN", "8640000000000000,1714979289000"}},
      {"a lone surrogate read by the lexer",
       R"JS(
        print("R " + show(() => std.evalScript("\ud800")));
        print("R " + show(() => std.evalScript("x\udc00\ud800")));
        print("R " + show(() => std.evalScript("'\ud800'.length")));
       )JS",
       {"SyntaxError: unexpected character", "SyntaxError: unexpected character", "1"}},
  });
}

// Rows that take gigabytes: ctest runs them one at a time (tests/hostile/CMakeLists.txt).
TEST(HostileLargeMemory, SweepFindings) {
  // Joining 720,000,000 x's with one "y" must give a length of 720000001; big is set to null after
  // the print so the script holds no reference to the large string once the row's check is done.
  RunRows({
      {"a string built past 715,827,882 characters",
       R"JS(
        let big = "x".repeat(720000000);
        print("R " + show(() => [big, "y"].join("").length));
        big = null;
       )JS",
       {"720000001"}},
  });
}

// The message loop: Run without a loop ends at once.
TEST(Hostile, RunWithoutAMessageLoop) {
  // Unlike row 13 of the fuzzer findings, no timer calls Quit here, so the expected -1 shows that
  // Run, with no message loop left, returns at once on its own instead of waiting for a quit.
  RunRows({
      {"RemoveMsgLoop then Run",
       R"JS(
        const a = k.GetApp();
        a.RemoveMsgLoop(0);
        print("R " + show(() => a.Run(0)));
       )JS",
       {"-1"}},
  });
}

// The lowest 64-bit integer handed to script (a message's lParam) is made by the engine with a
// negation that overflows (UBSan "negation of -9223372036854775808"). Disabled until the engine
// makes that value without undefined behaviour; the fuzzer's fixed seeds leave such values out
// meanwhile (known-fault family "bigint-int64-min").
TEST(Hostile, TheLowestLongHandedToScript) {
  // The hook takes four parameters and keeps the fourth, the lParam; the message is sent with -(2n
  // ** 63n), and the expected line is that same value in decimal, so it must reach the hook
  // unchanged as a BigInt. The hook is uninstalled before the window is destroyed and released, so
  // the proxy no longer sits on the window when it ends.
  RunRows({
      {"a message whose lParam is the lowest 64-bit integer",
       R"JS(
        const w = k.CreateKuvoFactory().CreateNativeWnd();
        w.CreateNative("w", 0, 0, 0, 0, 10, 10, 0, 0, 0);
        let seen;
        const p = new k.MsgHandlerProxy();
        p.InstallHook(w, {}, (h, m, wp, lp) => { seen = lp; return 0; });
        w.SendMessage(0x0400, 0, -(2n ** 63n));
        print("R " + show(() => seen));
        p.UninstallHook(w);
        w.DestroyWindow();
        w.Release();
       )JS",
       {"-9223372036854775808"}},
  });
}

}  // namespace
