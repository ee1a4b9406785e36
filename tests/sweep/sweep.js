// A systematic sweep of the script surface, run as a start script by the real launcher: it builds a
// world of objects (a host from a layout holding every control tag, its children and their control
// interfaces, a dialog, a native window, adapters on views, animators, XML, menus, strings, value
// classes, the WebSocket module's server, client and connection, the engine's own containers) and
// calls every module function, constructor, method and setter of every prototype it reaches, with
// one value of EXTREMES at each argument position and sane values at the others (then pairs of
// positions, every position at once, callbacks answering with extremes, and the same again once the
// world has ended); layouts make every control tag with each attribute at each extreme text.
//
// A TypeError or RangeError is a right answer; what counts is the process: a sanitizer report, a
// crash or a hang is a fault. Each call is appended to the call log (flushed) before it is made, so
// the driver (sweep.py) names the call a fault happened in. A run proves what it covered: a part of
// the world that cannot be made is a "sweep: cannot make" line, and the counts line at the end is
// what the driver holds against the family's floors; both fail the run in the driver.
//
// The surface is split into families (FAMILIES), one run each: every run builds the whole world,
// each prototype belongs to the family of the first seed that reaches it, and a run sweeps its
// family's prototypes (and those its calls hand back that no seed reaches). The Holders family sweeps
// lifetimes instead: each member that takes an object is handed a fresh one, which is then freed, and
// what took it is read back (see "holders" below). The EventFields family does the same for the fields
// of the events the stand-in raises: the first handler sets a fresh object and lets it go, every later
// handler and the raiser read it back (see "event fields" below).
//
// Settings (environment): KUVO_SWEEP_FAMILY (one of FAMILIES), KUVO_SWEEP_LOG (the call log),
// KUVO_SWEEP_SKIP ("known": leave out the calls of OPEN_FAULTS, the default; "none": make them),
// KUVO_SWEEP_ONLY (a regular expression: only the callables whose label it finds are swept, as
// in "app\.(SetTranslator|Run)$", to find which calls a fault needs; in the Holders and EventFields
// families the rounds and rows whose description it finds, as in "SetIOwner.*its Destroy$" or
// "pAni.*onEvt$"), KUVO_SWEEP_PAIRS ("0": no pairs of positions, a third fewer calls; the thread
// checker's build, whose faults are races).
import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";

const env = (name, dflt) => {
  const s = std.getenv(name);
  return s === undefined || s === "" ? dflt : s;
};
const cfg = {
  family: env("KUVO_SWEEP_FAMILY", "Module"),
  log: env("KUVO_SWEEP_LOG", "sweep.log"),
  skip: env("KUVO_SWEEP_SKIP", "known"),
  only: new RegExp(env("KUVO_SWEEP_ONLY", "")),  // the callables swept: those whose label it finds
  pairs: env("KUVO_SWEEP_PAIRS", "1") !== "0",
};

const FAMILIES = ["Module", "App", "Windows", "Controls", "Adapters", "Animation", "Values", "Xml", "Menus",
                  "Events", "Layouts", "WebSocket", "Engine", "Holders", "EventFields"];

// ---- calls never made ---------------------------------------------------------------------------
// They end or stall the process by design. `on`: the rule holds only for that engine namespace (the
// module "os"'s close, not a FILE's). The application's Run is made, with its quit already posted.
const DENY = [
  {name: "ShellExecute", why: "starts a program"},
  {name: "Fork", why: "starts this program again"},
  {name: "RunAsAdmin", why: "starts this program again and may wait for it"},
  {name: "DoModal", why: "a modal loop that ends only on user input"},
  {name: "TrackPopupMenu", why: "a menu loop that ends only on user input"},
  {name: "TrackPopupMenuEx", why: "a menu loop that ends only on user input"},
  // the engine's modules: programs, signals, the process's own descriptors, sleeps, workers
  {name: "exec", on: "os", why: "starts a program"},
  {name: "kill", on: "os", why: "signals processes"},
  {name: "signal", on: "os", why: "changes how the process takes signals"},
  {name: "sleep", on: "os", why: "sleeps as long as it is told"},
  {name: "waitpid", on: "os", why: "waits for a child"},
  {name: "Worker", on: "os", why: "starts a worker thread that runs a script file"},
  {name: "chdir", on: "os", why: "moves the process out of its working folder"},
  {name: "ttySetRaw", on: "os", why: "changes the terminal"},
  {name: "close", on: "os", why: "closes the process's own descriptors (its output among them)"},
  {name: "dup2", on: "os", why: "replaces the process's own descriptors"},
  {name: "setReadHandler", on: "os", why: "waits on the process's own descriptors"},
  {name: "setWriteHandler", on: "os", why: "waits on the process's own descriptors"},
  {name: "seek", on: "os", why: "moves the process's own descriptors"},
  {name: "exit", on: "std", why: "ends the process"},
  {name: "fdopen", on: "std", why: "a FILE over the process's own descriptors closes them when it goes"},
  {name: "puts", on: "std", why: "writes to the process's output (megabytes of it)"},
  {name: "printf", on: "std", why: "writes to the process's output (megabytes of it)"},
  {name: "popen", on: "std", why: "starts a shell"},
  {name: "urlGet", on: "std", why: "starts a program and goes to the network"},
  {name: "wait", on: "Atomics", why: "blocks the thread"},
];

// Calls that would take minutes by design, not by fault: the engine's functions that walk a text's
// million characters one by one, making an object (a promise, a property, an element) for each.
const SLOW = [
  {of: /^(Promise|Object|Array|Reflect)$/, name: /^(all|allSettled|any|race|entries|keys|values|getOwnPropertyDescriptors|getOwnPropertyNames|ownKeys|from|assign|fromEntries)$/,
   value: "1MB"},
];
const slow = (c) => SLOW.some((s) => s.of.test(c.of) && s.name.test(c.name) && c.value === s.value);

// Calls that end what the world is made of (the this-object, its windows, the application's loop):
// made last in a family's run, in this order, so they hide nothing.
const LAST = ["RemoveAllChilden", "DestroyAllChildren", "DestroyIChild", "RemoveIChild", "DeleteAll", "DeleteAllItems",
              "RemoveAllItems", "ResetContent", "RemoveAll", "Clear", "Empty", "Detach", "UnsubclassWindow", "Destroy",
              "DestroyMenu", "EndDialog", "DestroyWindow", "close", "quit", "OnFinalRelease", "Release", "RemoveMsgLoop",
              "SetMsgLoopFactory", "SetScriptFactory", "Quit"];

// ---- open faults ----------------------------------------------------------------------------------
// Faults the sweep found that are not fixed yet. With KUVO_SWEEP_SKIP=known (the CI run) their
// calls are not made, so the runs stay green while they are open; remove an entry with its fix.
// `call(c)`: c = {family, of (the label of the this-object or namespace), name, pos (the swept
// position, -1 for all at once, -2 for a callback's answer), value (the extreme's name)}.
const OPEN_FAULTS = [];

const skipped = cfg.skip === "none" ? [] : OPEN_FAULTS;

// ---- the call log -------------------------------------------------------------------------------
const logFile = std.open(cfg.log, "w");
if (!logFile) throw new Error("sweep: cannot open the call log " + cfg.log);
function note(text) {
  logFile.puts(text + "\n");
  logFile.flush();
}

const stats = {calls: 0, returned: 0, refused: 0, other: 0, objects: 0, protos: 0, methods: 0, setters: 0,
               getters: 0, functions: 0, ctors: 0, skippedCalls: 0, attributes: 0, reinstalled: 0, readers: 0};
const counted = new Map();  // prototype -> Set of "kind name": each member counted once, however often swept
function countOnce(kind, proto, name) {
  let set = counted.get(proto);
  if (!set) {
    counted.set(proto, (set = new Set()));
    stats.protos++;
  }
  if (!set.has(kind + " " + name)) {
    set.add(kind + " " + name);
    stats[kind]++;
  }
}
const otherErrors = new Map();  // "Name: message" -> count, for the summary

// How a value is named in the log: extremes by their row, world objects by their label.
const labels = new WeakMap();
function describe(x) {
  if (x !== null && (typeof x === "object" || typeof x === "function")) {
    if (labels.has(x)) return labels.get(x);
    return typeof x === "function" ? "fn" : Array.isArray(x) ? "[array]" : "{obj}";
  }
  if (typeof x === "string") return x.length > 24 ? "str(" + x.length + ")" : JSON.stringify(x);
  if (typeof x === "bigint") return x + "n";
  if (Object.is(x, -0)) return "-0";
  return String(x);
}

// Makes one call, logged first. `target`: {fn, self, ctor (new), label}. Returns {ok, value, error}.
function invoke(target, args, tag) {
  stats.calls++;
  note(stats.calls + " " + (target.ctor ? "new " : "") + target.label + "(" + args.map(describe).join(", ") + ")" +
       (tag ? " " + tag : ""));
  try {
    const value = target.ctor ? Reflect.construct(target.fn, args) : Reflect.apply(target.fn, target.self, args);
    stats.returned++;
    // a promise that an engine call made may be rejected: handled here, not reported at the end
    if (value instanceof Promise) value.catch(() => {});
    return {ok: true, value};
  } catch (e) {
    judge(e);
    return {ok: false, error: e};
  }
}
function judge(e) {
  if (e instanceof TypeError || e instanceof RangeError) {
    stats.refused++;
  } else {
    stats.other++;
    const text = (e && e.name) + ": " + String(e && e.message).slice(0, 60);
    otherErrors.set(text, (otherErrors.get(text) || 0) + 1);
  }
}

// ---- what the world cannot be made of -----------------------------------------------------------------
// A part of the world that cannot be made is one line of this form on stderr, which the driver fails
// on: a family swept without part of its world would pass having covered less.
const CANNOT = "sweep: cannot make ";
function cannot(what, why) {
  std.err.puts(CANNOT + what + ": " + why + "\n");
  std.err.flush();
}
// A step of the world's making that answers false, 0 or null has failed, or one that fails `ok`.
function must(value, what, ok = (v) => !!v) {
  if (!ok(value)) cannot(what, "it answered " + describe(value));
  return value;
}

// ---- the table of extremes ------------------------------------------------------------------------
const MB = "x".repeat(1 << 20);
const EXTREMES = [
  ["0", () => 0], ["1", () => 1], ["-1", () => -1], ["2^31-1", () => 2147483647], ["-2^31", () => -2147483648],
  ["2^31", () => 2147483648], ["2^32-1", () => 4294967295], ["2^53", () => 2 ** 53], ["-2^53", () => -(2 ** 53)],
  ["NaN", () => NaN], ["Infinity", () => Infinity], ["-Infinity", () => -Infinity], ["-0", () => -0],
  ["rect(2^31-1,0,-2^31,10)", () => new k.CRect(2147483647, 0, -2147483648, 10)],
  ["rect(10,10,0,0)", () => new k.CRect(10, 10, 0, 0)],
  ["rect(-2^31,-2^31,2^31-1,2^31-1)", () => new k.CRect(-2147483648, -2147483648, 2147483647, 2147483647)],
  ["point(2^31-1,2^31-1)", () => new k.CPoint(2147483647, 2147483647)],
  ["point(-2^31,-2^31)", () => new k.CPoint(-2147483648, -2147483648)],
  ["size(-1,-1)", () => new k.CSize(-1, -1)],
  ["size(2^31-1,2^31-1)", () => new k.CSize(2147483647, 2147483647)],
  ["size(-2^31,-2^31)", () => new k.CSize(-2147483648, -2147483648)],
  ['""', () => ""], ["1MB", () => MB], ['"a\\0b"', () => "a\0b"], ['"\\ud800"', () => "\ud800"],
  ['"x\\udc00\\ud800"', () => "x\udc00\ud800"],
  ["0n", () => 0n], ["-1n", () => -1n], ["2^63-1n", () => 2n ** 63n - 1n], ["-2^63n", () => -(2n ** 63n)],
  ["2^64n", () => 2n ** 64n], ["-2^100n", () => -(2n ** 100n)],
  ["null", () => null], ["undefined", () => undefined], ["{}", () => ({})],
  ["wrong-class", () => new k.SStringA("w")],
  // lists and buffers: empty, of extremes, shorter than a count (an array of length 2^32-1 is not
  // here: each number conversion of it joins four billion commas, minutes per call)
  ["[]", () => []], ["[extremes]", () => [2147483647, -2147483648, -1, NaN, 4294967295, 2 ** 53]],
  ["ArrayBuffer(0)", () => new ArrayBuffer(0)],
  ["Uint8Array(3)", () => new Uint8Array(3)], ["function", () => () => 0],
].map(([name, make]) => ({name, make}));
// Two positions at once (each pair of positions, both orders): ends of ranges together, a long text
// or a short buffer with a large count, geometry beside geometry.
const PAIRS = [["2^31-1", "2^31-1"], ["-1", "-1"], ["-2^31", "2^31-1"], ["2^32-1", "1"], ["1MB", "2^31-1"],
               ["Uint8Array(3)", "2^31-1"], ["ArrayBuffer(0)", "-1"], ["rect(2^31-1,0,-2^31,10)", "point(2^31-1,2^31-1)"]];
const PAIRED_POSITIONS = 4;  // pairs among the first four positions only: the rest is rare and costly
// Every position at the same extreme at once: a few of them.
const ALL_AT_ONCE = ["-1", "2^31-1", "-2^31", "2^32-1", "NaN", "rect(2^31-1,0,-2^31,10)", "1MB", "-2^63n", "null"];

// Values named in the log by their row's name.
function extreme(row) {
  const x = row.make();
  if (x !== null && typeof x === "object") labels.set(x, row.name);
  return x;
}

// ---- the world ----------------------------------------------------------------------------------
let W = "";  // the working folder
const seeds = [];  // {family, label, obj}
const owner = new Map();  // prototype -> {family, label, obj}: the first seed whose chain has it
const engineProtos = new Set();  // prototypes that belong to the engine

// `again`: a second this-object for prototypes that another seed owns, in a state of its own (never
// created, never loaded, never connected): its chain is swept again on it.
function seed(family, label, obj, again) {
  if (typeof obj === "function" && family !== "Engine") {
    try {
      obj = obj();
    } catch (e) {
      cannot(label, String(e));
      return null;
    }
  }
  if (obj === null || obj === undefined || (typeof obj !== "object" && typeof obj !== "function" &&
                                            family !== "Engine")) {
    cannot(label, "it is " + describe(obj));
    return obj;
  }
  if (typeof obj === "object" || typeof obj === "function") labels.set(obj, label);
  seeds.push({family, label, obj, again: !!again});
  return obj;
}

// The prototypes of a value's chain that a sweep covers: the native module's, or for the engine's
// seeds their own.
function chainOf(obj, engine) {
  const out = [];
  for (let p = Object.getPrototypeOf(obj); p && p !== Object.prototype && p !== Function.prototype;
       p = Object.getPrototypeOf(p)) {
    if (!engine && engineProtos.has(p)) break;
    out.push(p);
  }
  if (engine && Object.getPrototypeOf(obj) === Object.prototype) out.push(Object.prototype);
  if (engine && typeof obj === "function" && Object.getPrototypeOf(obj) === Function.prototype) {
    out.push(Function.prototype);
  }
  return out;
}

function collectEngineProtos() {
  const add = (o) => {
    while (o && (typeof o === "object" || typeof o === "function") && !engineProtos.has(o)) {
      engineProtos.add(o);
      o = Object.getPrototypeOf(o);
    }
  };
  for (const name of Object.getOwnPropertyNames(globalThis)) {
    const g = globalThis[name];
    if (typeof g === "function") {
      add(g);
      if (g.prototype) add(g.prototype);
    }
  }
  for (const x of [function* () {}, async function () {}, [][Symbol.iterator](), new Map()[Symbol.iterator](),
                   ""[Symbol.iterator](), new Uint8Array(0), std.out]) {
    add(Object.getPrototypeOf(x));
  }
  add(Object.getPrototypeOf(Object.getPrototypeOf(new Uint8Array(0))));
}

// Runs the message loop for about `ms`: the quit comes again until Run has returned, since a quit
// that a nested loop took ends that loop only.
function slice(ms) {
  const app = k.GetApp();
  let over = false;
  const q = () => {
    if (!over) {
      app.Quit(0);
      os.setTimeout(q, 1);
    }
  };
  os.setTimeout(q, ms);
  try {
    app.Run(0);
  } finally {
    over = true;
  }
}
// Runs the loop until `done()` or a limit only a hang reaches.
function sliceUntil(done, what) {
  for (let i = 0; i < 12000 && !done(); i++) slice(10);
  if (!done()) throw new Error("sweep: " + what + " did not come");
}

const CONTROL_TAGS = ["div", "scrollview", "osrPanel", "ItemPanel", "img", "animateimg", "progress", "icon", "stack",
                      "listbox", "combobox", "comboview", "treectrl", "listview", "mclistview", "tileview", "treeview",
                      "header", "edit", "richedit", "hotkey", "dateTimePicker", "spinButton", "tabctrl", "page", "button",
                      "check", "radio", "text", "window"];

const world = {};

function buildKuvo() {
  const f = k.CreateKuvoFactory();
  const provider = f.CreateResProvider(1);
  must(k.InitFileResProvider(provider, W), "the world's resource provider");
  const app = k.GetApp();
  app.GetResProviderMgr().AddResProvider(provider);
  must(app.GetResProviderMgr().HasResource("layout", "all"), "the world's resources");
  seed("App", "app", () => app);
  seed("App", "factory", () => f);
  seed("App", "resProviderMgr", () => app.GetResProviderMgr());
  seed("App", "provider", () => provider);
  seed("App", "timer", () => f.CreateTimer(0));
  seed("App", "logMgr", () => k.CreateLogMgr());
  const tm = seed("App", "translatorMgr", () => k.CreateTranslatorMgr());
  const out = [];
  try {
    tm.CreateTranslator(out);
  } catch (e) {
    cannot("translator", String(e));
  }
  seed("App", "translator", () => out[0]);
  seed("App", "httpClient", () => k.CreateHttpClient());
  seed("App", "httpRequest", () => new k.HttpRequest("http://127.0.0.1:9/", "get"));
  seed("App", "logFileBuilder", () => new k.JsLogFileBuilder());
  seed("App", "attrStorageFactory", () => new k.JsAttrStorageFactory());
  seed("App", "zipExtractor", () => new k.SZipExtractor());
  seed("App", "funcSlot", () => f.CreateFuncSlot(0));
  seed("App", "zipProvider", () => k.CreateZipResProvider(app, W + "/res.zip", ""));
  seed("App", "image", () => app.LoadImage("png:x"));

  // a host holding every control tag
  const host = seed("Windows", "host", () => new k.JsHostWnd("layout:all"));
  must(host.Create(0, 0, 0, 0, 0), "the host's window");
  world.host = host;
  const root = seed("Windows", "root", () => host.GetIRoot());
  seed("Windows", "ncPainter", () => host.GetNcPainter());
  const dialog = seed("Windows", "dialog", () => new k.JsHostDialog("layout:dlg"));
  must(dialog.Create(host.GetHwnd(), 0, 0, 0, 0), "the dialog's window");
  const nw = seed("Windows", "nativeWnd", () => f.CreateNativeWnd());
  must(nw.CreateNative("native", 0, 0, 0, 0, 100, 100, 0, 0, 0), "the native window");
  seed("Windows", "msgProxy", () => new k.MsgHandlerProxy());
  seed("Windows", "evtProxy", () => new k.EvtHandlerProxy());
  seed("Windows", "dropTarget", () => new k.SDropTarget());
  seed("Windows", "factoryHost", () => f.CreateHostWnd("layout:dlg"));
  seed("Windows", "uncreated host", () => new k.JsHostWnd("layout:dlg"), true);
  seed("Windows", "uncreated dialog", () => new k.JsHostDialog("layout:dlg"), true);
  seed("Windows", "uncreated nativeWnd", () => f.CreateNativeWnd(), true);

  // the children and their control interfaces
  const qis = Object.keys(k).filter((n) => n.startsWith("Qi") && typeof k[n] === "function").sort();
  for (const tag of CONTROL_TAGS) {
    const w = root.FindIChildByName("c_" + tag);
    if (!w) {
      cannot("child c_" + tag, "layout:all has no such child");
      continue;
    }
    seed("Windows", "child " + tag, w);
    for (const qi of qis) {
      const c = k[qi](w);
      if (c && typeof c === "object") seed("Controls", qi + "(" + tag + ")", c);
    }
  }
  world.root = root;
  // a tree control with items, so that clicks on it select, expand and check them
  try {
    const tc = k.QiITreeCtrl(root.FindIChildByName("c_treectrl"));
    const top = must(tc.InsertItem("a", 0, 0, 1, 0, 0), "the tree control's items");
    must(tc.InsertItem("b", 0, 0, 2, top, 0), "the tree control's items");
    must(tc.InsertItem("c", 0, 0, 3, 0, 0), "the tree control's items");
    tc.Expand(top, k.TVC_EXPAND);
  } catch (e) {
    cannot("the tree control's items", String(e));
  }
  seed("Controls", "skin", () => k.QiIImageWnd(root.FindIChildByName("c_img")).GetSkin());

  // adapters on the views
  const lv = new k.SLvAdapter();
  lv.onGetCount = () => 50;
  lv.onGetView = (pos, item, tmpl) => {
    if (!world.lvItem) {
      item.AddRef();  // lent for the call only, else
      world.lvItem = item;
    }
  };
  seed("Adapters", "lvAdapter", () => lv);
  const mc = new k.SMcLvAdapter();
  mc.onGetCount = () => 20;
  mc.onGetColumnName = (c) => "c" + c;
  seed("Adapters", "mcAdapter", () => mc);
  const tv = new k.STvAdapter();
  const top = must(tv.InsertItem(1, k.STVI_ROOT, k.STVI_LAST), "tvAdapter's items");
  must(tv.InsertItem(2, top, k.STVI_LAST), "tvAdapter's items");
  must(tv.InsertItem(3, k.STVI_ROOT, k.STVI_LAST), "tvAdapter's items");
  seed("Adapters", "tvAdapter", () => tv);
  const tile = new k.SLvAdapter();
  tile.onGetCount = () => 9;
  seed("Adapters", "tileAdapter", () => tile);
  seed("Adapters", "unattached tvAdapter", () => new k.STvAdapter(), true);
  seed("Adapters", "unattached mcAdapter", () => new k.SMcLvAdapter(), true);
  must(k.QiIListView(root.FindIChildByName("c_listview")).SetAdapter(lv), "the list view's adapter");
  k.QiIMcListView(root.FindIChildByName("c_mclistview")).InsertColumn(-1, "a", 40, 0, 0);
  must(k.QiIMcListView(root.FindIChildByName("c_mclistview")).SetAdapter(mc), "the multi-column view's adapter");
  must(k.QiITreeView(root.FindIChildByName("c_treeview")).SetAdapter(tv), "the tree view's adapter");
  must(k.QiITileView(root.FindIChildByName("c_tileview")).SetAdapter(tile), "the tile view's adapter");
  tv.ExpandItem(top, k.TVC_EXPAND);

  // animators, sets and groups
  const va = seed("Animation", "valueAnimator", () => new k.SValueAnimator());
  must(va.LoadAniamtor("animator:short"), "valueAnimator's animator:short");
  const holder = seed("Animation", "valuesHolder", () => new k.SPropertyValuesHolder());
  holder.SetPropertyName("left");
  holder.SetIntValues([0, 10]);
  const pa = seed("Animation", "propertyAnimator", () => new k.SPropertyAnimator());
  pa.SetPropertyValuesHolder(holder);
  pa.SetTarget(root.FindIChildByName("c_text"));
  const set = seed("Animation", "animatorSet", () => new k.SAnimatorSet());
  set.AddAnimator(va);
  set.AddAnimatorAfter(pa, va);
  const group = seed("Animation", "animatorGroup", () => new k.SAnimatorGroup());
  group.AddAnimator(va.GetIValueAnimator());
  seed("Animation", "IValueAnimator", () => va.GetIValueAnimator());
  seed("Animation", "animation", () => app.LoadAnimation("anim:fade"));
  seed("Animation", "loadedAnimator", () => app.LoadValueAnimator("animator:loop"));
  seed("Animation", "factoryGroup", () => f.CreateAnimatorGroup());
  seed("Animation", "unloaded valueAnimator", () => new k.SValueAnimator(), true);
  seed("Animation", "empty propertyAnimator", () => new k.SPropertyAnimator(), true);
  seed("Animation", "empty animatorSet", () => new k.SAnimatorSet(), true);
  seed("Animation", "interpolator", () => va.GetIValueAnimator().getInterpolator());

  // XML
  const doc = seed("Xml", "doc", () => new k.SXmlDoc());
  must(doc.LoadString('<a b="1" c="x"><d e="2">t</d><f/></a>', 0), "doc's text");
  seed("Xml", "node", () => doc.Root().FirstChild());
  seed("Xml", "SXmlNode", () => new k.SXmlNode(doc.Root().FirstChild()));
  seed("Xml", "attr", () => doc.Root().FirstChild().FirstAttribute());
  seed("Xml", "SXmlAttr", () => new k.SXmlAttr(doc.Root().FirstChild().FirstAttribute()));
  const mdoc = new k.SXmlDoc();
  must(mdoc.LoadString('<menu><item id="1" text="a"/><item text="s"><item id="2">b</item></item></menu>', 0),
       "menuNode's text");
  world.menuNode = named(mdoc.Root().FirstChild(), "menuNode");
  world.menuDoc = mdoc;
  const fdoc = seed("Xml", "factoryDoc", () => f.CreateXmlDoc());
  must(fdoc.LoadString("<r><s/></r>", 0), "factoryDoc's text");
  seed("Xml", "factoryNode", () => fdoc.Root());
  seed("Xml", "empty doc", () => new k.SXmlDoc(), true);
  seed("Xml", "empty node", () => new k.SXmlDoc().Root().FirstChild(), true);
  seed("Xml", "empty attr", () => doc.Root().FirstChild().Attribute("none"), true);

  // menus
  const menu = seed("Menus", "menu", () => new k.SMenu());
  must(menu.LoadMenu("menu:main"), "menu's menu:main");
  const menuEx = seed("Menus", "menuEx", () => new k.SMenuEx());
  must(menuEx.AppendMenu(0, 100, "a"), "menuEx's items");
  must(menuEx.AppendMenu(0x10, 0, "sub"), "menuEx's items");
  seed("Menus", "subMenuEx", () => menuEx.GetSubMenu(1));
  seed("Menus", "factoryMenu", () => f.CreateMenu(0));
  seed("Menus", "factoryMenuEx", () => f.CreateMenuEx(0));
  seed("Menus", "empty menu", () => new k.SMenu(), true);
  seed("Menus", "empty menuEx", () => new k.SMenuEx(), true);

  // strings and value classes
  seed("Values", "stringA", () => new k.SStringA("abc"));
  seed("Values", "stringW", () => new k.SStringW("abc"));
  seed("Values", "factoryStringA", () => f.CreateStringA("abc"));
  seed("Values", "factoryStringW", () => f.CreateStringW("abc"));
  seed("Values", "point", () => new k.CPoint(1, 2));
  seed("Values", "rect", () => new k.CRect(1, 2, 30, 40));
  seed("Values", "size", () => new k.CSize(3, 4));

  // once the loop has run, the list view has asked its adapter for rows
  try {
    sliceUntil(() => world.lvItem, "the list view's first row");
  } catch (e) {
    cannot("itemPanel", String(e));
  }
  if (world.lvItem) seed("Adapters", "itemPanel", () => world.lvItem);
}

// The WebSocket module beside the launcher: a server on a loopback port, a client connected to it
// and the server's connection, which the script keeps with a reference of its own.
let ws = null;
function buildWebSocket() {
  const [launcher] = os.readlink("/proc/self/exe");
  const file = launcher.slice(0, launcher.lastIndexOf("/")) + "/libsockjet.so";
  let failed = null;
  import(file).then((m) => { ws = m; }, (e) => { failed = e; });
  try {
    sliceUntil(() => ws || failed, "the WebSocket module");
  } catch (e) {
    failed = e;
  }
  if (!ws) {
    cannot("the WebSocket module", "cannot import " + file + ": " + failed);
    return;
  }
  labels.set(ws, "ws");
  const server = seed("WebSocket", "server", new ws.WsServer());
  server.onConnected = (conn) => {
    if (!world.conn) {
      conn.AddRef();
      world.conn = conn;
    }
    return true;
  };
  server.onText = (conn, text) => conn.sendText(text);
  // A port, or -1 when the server could not start.
  world.port = must(server.start("", 0), "the server's port", (port) => port > 0);
  world.wsUrl = "ws://127.0.0.1:" + world.port + "/sweep";
  const client = seed("WebSocket", "client", new ws.WebSocket(world.wsUrl));
  let open = false;
  client.onConnected = () => { open = true; };
  try {
    sliceUntil(() => open && world.conn, "the WebSocket connection");
  } catch (e) {
    cannot("connection", String(e));
  }
  if (world.conn) seed("WebSocket", "connection", world.conn);
  seed("WebSocket", "unstarted server", () => new ws.WsServer(), true);
  seed("WebSocket", "refused client", () => new ws.WebSocket("ws://127.0.0.1:9/"), true);
}

// The engine's containers and value classes, and its modules. Each method gets a new one (made by
// ENGINE_MAKERS): a container that earlier calls grew would make later ones slow (a sort of
// thousands of elements).
const ENGINE_MAKERS = new Map();
function engineSeed(label, make) {
  ENGINE_MAKERS.set(label, make);
  seed("Engine", label, make());
}
function buildEngine() {
  engineSeed("map", () => new Map([[1, "a"], ["b", 2]]));
  engineSeed("set", () => new Set([1, "b"]));
  engineSeed("weakMap", () => new WeakMap());
  engineSeed("weakSet", () => new WeakSet());
  engineSeed("array", () => [1, "b", 3]);
  engineSeed("uint8Array", () => new Uint8Array(16));
  engineSeed("float64Array", () => new Float64Array(4));
  engineSeed("bigInt64Array", () => new BigInt64Array(2));
  engineSeed("arrayBuffer", () => new ArrayBuffer(16));
  engineSeed("dataView", () => new DataView(new ArrayBuffer(16)));
  engineSeed("date", () => new Date(0));
  engineSeed("regexp", () => /a(b)?/g);
  engineSeed("promise", () => Promise.resolve(1));
  engineSeed("error", () => new Error("e"));
  engineSeed("function", () => function (a, b) { return a; });
  engineSeed("object", () => ({a: 1}));
  engineSeed("string", () => "abc");
  engineSeed("number", () => 1.5);
  engineSeed("bigint", () => 5n);
  engineSeed("symbol", () => Symbol("s"));
  engineSeed("file", () => std.tmpfile());
}

// Namespaces whose functions are swept as module functions: "kuvo4" (Module), the WebSocket
// module (WebSocket), the engine's statics and modules (Engine).
function namespaces() {
  const out = [{family: "Module", label: "k", ns: k}];
  if (ws) out.push({family: "WebSocket", label: "ws", ns: ws});
  for (const name of ["Object", "Array", "String", "Number", "BigInt", "Math", "JSON", "Reflect", "Date", "Promise",
                      "Symbol", "ArrayBuffer", "Atomics"]) {
    if (globalThis[name]) out.push({family: "Engine", label: name, ns: globalThis[name]});
  }
  out.push({family: "Engine", label: "os", ns: os}, {family: "Engine", label: "std", ns: std});
  out.push({family: "Engine", label: "global", ns: globalThis, only: ["parseInt", "parseFloat", "isNaN", "isFinite",
    "decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent", "escape", "unescape"]});
  return out;
}

// ---- sane arguments ---------------------------------------------------------------------------------
// The defaults of a call's other positions are found by asking: the binding names the class it
// wants ("argument 2 must be IWindow or 0"), and a world object of that class is looked for once per
// class; a position that a number or text conversion reads gets 0, any other "a".

const MAX_POS = 8;
const classDefault = new Map();  // class name -> value taken for it

// Sane first arguments where "a" or 0 would go nowhere: the method's name -> its leading arguments.
const SANE = {
  LoadMenu: () => ["menu:main"], LoadMenu2: () => [world.menuNode],
  LoadAniamtor: () => ["animator:short"], LoadAnimation: () => ["anim:fade"],
  LoadValueAnimator: () => ["animator:short"], CreateChildrenFromXml: () => ['<button name="made" pos="0,0,10,10"/>'],
  LoadString: () => ['<a b="1"><c/></a>', 0], LoadFile: () => ["main.xml"], LoadXmlDocment: () => ["layout:dlg"],
  FindIChildByName: () => ["c_button"], LoadImage: () => ["png:x"],
  WebSocket: () => [world.wsUrl], start: () => ["", 0], HttpRequest: () => ["http://127.0.0.1:9/", "get"],
  JsHostWnd: () => ["layout:dlg"], JsHostDialog: () => ["layout:dlg"],
  setTimeout: () => [() => 0, 0],
};

const NOT_A_CLASS = /^(0|an?|the|object|native|out-parameter|IEvtArgs or 0)\b/;
function defaultFor(what) {
  if (/ArrayBuffer/.test(what)) {
    return /^an ArrayBuffer$/.test(what) ? named(new ArrayBuffer(64), "ArrayBuffer(64)")
                                         : named(new Uint8Array(64), "Uint8Array(64)");
  }
  if (/text/.test(what)) return "a";
  const m = /^(\w+)( or 0)?$/.exec(what);
  if (!m || NOT_A_CLASS.test(what)) return 0;
  return undefined;  // a class: look for it
}
const named = (x, name) => {
  labels.set(x, name);
  return x;
};
const GEOMETRY = {POINT: () => named(new k.CPoint(1, 2), "point(1,2)"), CPoint: () => named(new k.CPoint(1, 2), "point(1,2)"),
                  RECT: () => named(new k.CRect(0, 0, 10, 10), "rect(0,0,10,10)"),
                  CRect: () => named(new k.CRect(0, 0, 10, 10), "rect(0,0,10,10)"),
                  SIZE: () => named(new k.CSize(10, 10), "size(10,10)"), CSize: () => named(new k.CSize(10, 10), "size(10,10)")};

const ARG_ERROR = /^argument (\d+) must be (.*)$/;
function argError(r) {
  if (r.ok || !(r.error instanceof TypeError)) return null;
  const m = ARG_ERROR.exec(r.error.message);
  return m ? {index: Number(m[1]) - 1, what: m[2]} : null;
}

// The candidates for an argument of class `name`: the world's objects, geometry first.
function candidatesFor(name) {
  const out = [];
  if (GEOMETRY[name]) out.push(GEOMETRY[name]());
  for (const s of seeds) if (s.family !== "Engine") out.push(s.obj);
  for (const d of discovered) out.push(d.obj);
  return out;
}

// Finds sane arguments for `target` and how many positions it reads. The native module's entries
// are asked; the engine's get 1 at each position, a function where one is wanted.
function saneArgs(target, family) {
  const args = new Array(MAX_POS).fill(undefined);
  const read = new Array(MAX_POS).fill(false);
  const fixed = new Array(MAX_POS).fill(false);
  const spy = (i) => named({
    valueOf() { read[i] = true; return 0; },
    toString() { read[i] = true; return "a"; },
  }, "asked");
  const sane = Object.prototype.hasOwnProperty.call(SANE, target.name) ? SANE[target.name] : undefined;
  if (family === "Engine") {
    for (let i = 0; i < 3; i++) args[i] = 1;
    if (sane) sane().forEach((v, i) => { args[i] = v; });
    let r = invoke(target, args.slice(0, 3), "(sane)");
    if (!r.ok && r.error instanceof TypeError && /function/.test(r.error.message)) {
      for (let i = 0; i < 3; i++) {
        const a = args.slice(0, 3);
        a[i] = (x) => x;
        r = invoke(target, a, "(sane)");
        if (r.ok || !/function/.test(r.error.message)) {
          args[i] = a[i];
          break;
        }
      }
    }
    return {args: args.slice(0, 3), positions: 3, first: r};
  }
  for (let i = 0; i < MAX_POS; i++) args[i] = spy(i);
  let r;
  for (let round = 0; round < MAX_POS * 2; round++) {
    r = invoke(target, args, "(asking)");
    const e = argError(r);
    if (!e || e.index < 0 || e.index >= MAX_POS || fixed[e.index]) break;
    fixed[e.index] = true;
    let v = defaultFor(e.what);
    if (v === undefined) {
      const name = /^(\w+)/.exec(e.what)[1];
      if (classDefault.has(name)) {
        v = classDefault.get(name);
      } else {
        v = / or 0$/.test(e.what) ? 0 : null;
        for (const c of candidatesFor(name)) {
          const tryArgs = args.slice();
          tryArgs[e.index] = c;
          const t = invoke(target, tryArgs, "(asking " + name + ")");
          const te = argError(t);
          if (!te || te.index !== e.index) {
            v = c;
            break;
          }
        }
        classDefault.set(name, v);
      }
    }
    args[e.index] = v;
  }
  let positions = 0;
  for (let i = 0; i < MAX_POS; i++) if (read[i] || fixed[i]) positions = i + 1;
  // positions that no conversion was seen to read may be texts or lists: one past them is swept too
  positions = Math.min(MAX_POS, Math.max(positions + 1, 3));
  for (let i = 0; i < MAX_POS; i++) {
    if (!fixed[i]) args[i] = read[i] ? 0 : "a";
  }
  if (sane) sane().forEach((v, i) => { args[i] = v; fixed[i] = true; });
  // the found arguments must pass as they are: a position refused now goes back to 0
  for (let round = 0; round < 4; round++) {
    r = invoke(target, args.slice(0, positions), "(sane)");
    const e = argError(r);
    if (!e || e.index >= positions || fixed[e.index]) break;
    args[e.index] = 0;
    fixed[e.index] = true;
  }
  return {args: args.slice(0, positions), positions, first: r};
}

// ---- discovery ----------------------------------------------------------------------------------------
const discovered = [];  // {family, label, obj}: objects that calls handed back, of prototypes no seed has
const sweptProtos = new Set();
const queue = [];  // prototypes waiting in this run: {proto, obj, label}

function ownerOf(proto) {
  return owner.get(proto);
}
function claimSeeds() {
  for (const family of FAMILIES) {
    for (const s of seeds) {
      if (s.family !== family || s.again) continue;
      const obj = s.obj;
      for (const p of chainOf(obj, family === "Engine")) {
        if (!owner.has(p)) owner.set(p, s);
      }
    }
  }
}
function noteResult(value, label) {
  if (value === null || typeof value !== "object") return;
  const chain = chainOf(value, false);
  for (const p of chain) {
    if (engineProtos.has(p) || owner.has(p) || sweptProtos.has(p) || queue.some((q) => q.proto === p)) continue;
    stats.objects++;
    labels.set(value, label);
    const d = {family: cfg.family, label, obj: value};
    discovered.push(d);
    queue.push({proto: p, obj: value, label});
  }
}

// ---- the sweep ------------------------------------------------------------------------------------------
const ENGINE_NAMESPACES = new Map([[os, "os"], [std, "std"], [globalThis.Atomics, "Atomics"]]);
function denied(name, self) {
  return DENY.some((d) => d.name === name && (!d.on || ENGINE_NAMESPACES.get(self) === d.on));
}
function openFault(c) {
  return skipped.some((f) => f.call(c)) || slow(c);
}

// The App family's calls empty the application's resource manager (RemoveAll, RemoveResProvider) or
// point a provider elsewhere (Init): whatever is made after that - the calls that end things, the
// ended world's loads of layouts, animators, menus and images - would find nothing and be swept on
// the not-found path only. Before each callable the manager is asked for a layout of the world; when
// it has none, a new provider of the working folder is added, noted in the call log and counted.
function keepResources(before) {
  const mgr = k.GetApp().GetResProviderMgr();
  if (mgr.HasResource("layout", "dlg")) return;
  stats.reinstalled++;
  note("// resources re-installed before " + before);
  const provider = k.CreateKuvoFactory().CreateResProvider(1);
  if (!k.InitFileResProvider(provider, W)) cannot("the world's resources again", "the provider refused " + W);
  mgr.AddResProvider(provider);
  if (!mgr.HasResource("layout", "dlg")) cannot("the world's resources again", "the manager still has no layout:dlg");
}

// Sweeps one callable: each position at each extreme, the others sane; then every position at once.
function sweepCallable(target, family) {
  if (!cfg.only.test(target.label)) return;
  keepResources(target.label);
  const started = Date.now();
  const sane = saneArgs(target, family);
  if (sane.first && sane.first.ok) noteResult(sane.first.value, target.label + "()");
  for (let pos = 0; pos < sane.positions; pos++) {
    for (const row of EXTREMES) {
      if (openFault({family, of: target.of, name: target.name, pos, value: row.name})) {
        stats.skippedCalls++;
        continue;
      }
      const args = sane.args.slice();
      args[pos] = extreme(row);
      invoke(target, args);
    }
  }
  const paired = cfg.pairs ? Math.min(sane.positions, PAIRED_POSITIONS) : 0;
  for (let i = 0; i < paired; i++) {
    for (let j = 0; j < paired; j++) {
      if (i === j) continue;
      for (const [a, b] of PAIRS) {
        if (openFault({family, of: target.of, name: target.name, pos: i, value: a}) ||
            openFault({family, of: target.of, name: target.name, pos: j, value: b})) {
          stats.skippedCalls++;
          continue;
        }
        const args = sane.args.slice();
        args[i] = extreme(EXTREMES.find((r) => r.name === a));
        args[j] = extreme(EXTREMES.find((r) => r.name === b));
        invoke(target, args);
      }
    }
  }
  for (const name of ALL_AT_ONCE) {
    if (openFault({family, of: target.of, name: target.name, pos: -1, value: name})) {
      stats.skippedCalls++;
      continue;
    }
    const row = EXTREMES.find((r) => r.name === name);
    invoke(target, sane.args.map(() => extreme(row)));
  }
  const secs = (Date.now() - started) / 1000;
  if (secs >= 2) std.err.puts("sweep: " + target.label + " took " + secs.toFixed(1) + " s\n");
}

// Calls whose own this-object must stay what it is while it is swept: the application's loop runs
// only in a slice, so Run gets its quit first.
function specialTarget(target) {
  if (target.name === "Run" && target.self && typeof target.self.Quit === "function") {
    const fn = target.fn;
    return Object.assign({}, target, {fn: function (...a) {
      let over = false;
      const q = () => {
        if (!over) {
          k.GetApp().Quit(0);
          os.setTimeout(q, 1);
        }
      };
      os.setTimeout(q, 0);
      try {
        return Reflect.apply(fn, this, a);
      } finally {
        over = true;
      }
    }});
  }
  return target;
}

// Callbacks answer with extremes too: each callback property in turn holds a function that returns
// one value of the table, and the object is made to call it (POKES: what makes each kind of object
// call its callbacks), then the loop runs the calls that were posted.
const CALLBACK = /^(on|On)[A-Z]/;
const POKES = [
  ["notifyDataSetChanged", []], ["notifyDataSetInvalidated", []], ["notifyItemDataChanged", [0]],
  ["notifyBranchChanged", [() => k.STVI_ROOT]], ["Start", [0]], ["sendText", ["x"]],
  ["PostMessage", [0x0400, 0, 0]], ["SendMessage", [0x0401, 0, 0]],
];
function answerExtremes(setter, self, label, name, family) {
  const pokes = POKES.filter(([m]) => typeof self[m] === "function");
  if (!pokes.length) return;
  for (const row of EXTREMES) {
    if (openFault({family, of: label, name, pos: -2, value: row.name})) {
      stats.skippedCalls++;
      continue;
    }
    const answer = named(() => extreme(row), "answers " + row.name);
    invoke({name, fn: setter, self, label: label + ".set " + name}, [answer]);
    for (const [m, args] of pokes) {
      invoke({name: m, fn: self[m], self, label: label + "." + m}, args.map((a) => (typeof a === "function" ? a() : a)),
             "(poke)");
    }
    note("slice after " + label + "." + name + " answers " + row.name);
    slice(0);
  }
}

function sweepProto(proto, obj, label, family, last, inDelivery) {
  if (sweptProtos.has(proto)) return;
  sweptProtos.add(proto);
  const engine = family === "Engine";
  const self = obj;
  for (const name of Object.getOwnPropertyNames(proto)) {
    if (name === "constructor") continue;
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value === "function") {
      if (denied(name, self)) continue;
      if (!cfg.only.test(label + "." + name)) continue;
      const fresh = engine && ENGINE_MAKERS.has(label) ? ENGINE_MAKERS.get(label)() : self;
      if (LAST.includes(name)) {
        last.push({name, fn: d.value, self: fresh, of: label, label: label + "." + name, proto});
        continue;
      }
      countOnce("methods", proto, name);
      sweepCallable(specialTarget({name, fn: d.value, self: fresh, of: label, label: label + "." + name}), family);
    }
    if (!cfg.only.test(label + "." + name)) continue;
    if (d.get) {
      countOnce("getters", proto, name);
      const r = invoke({name, fn: d.get, self, label: label + ".get " + name}, []);
      if (r.ok) noteResult(r.value, label + "." + name);
    }
    if (d.set) {
      countOnce("setters", proto, name);
      const before = d.get ? (() => { try { return d.get.call(self); } catch (e) { return undefined; } })() : undefined;
      for (const row of EXTREMES) {
        if (openFault({family, of: label, name, pos: 0, value: row.name})) {
          stats.skippedCalls++;
          continue;
        }
        invoke({name, fn: d.set, self, label: label + ".set " + name}, [extreme(row)]);
      }
      if (CALLBACK.test(name) && !inDelivery) answerExtremes(d.set, self, label, name, family);
      invoke({name, fn: d.set, self, label: label + ".set " + name}, [before], "(back)");
    }
  }
  // what the calls posted runs now, still under this prototype's name
  if (engine || inDelivery) return;
  note("slice after " + label);
  slice(0);
}

function sweepNamespace(n) {
  for (const name of Object.getOwnPropertyNames(n.ns).sort()) {
    if (n.only && !n.only.includes(name)) continue;
    const d = Object.getOwnPropertyDescriptor(n.ns, name);
    const x = d && d.value;
    if (typeof x !== "function" || denied(name, n.ns)) continue;
    // the engine's constructors are left out: their sizes allocate as told, by design
    if (x.prototype && typeof x.prototype === "object" && n.family === "Engine") continue;
    if (!cfg.only.test(n.label + "." + name)) continue;
    if (x.prototype && typeof x.prototype === "object") {
      stats.ctors++;
      sweepCallable({name, fn: x, ctor: true, of: n.label, label: n.label + "." + name}, n.family);
    } else {
      stats.functions++;
      sweepCallable({name, fn: x, self: n.ns, of: n.label, label: n.label + "." + name}, n.family);
    }
  }
}

// ---- events --------------------------------------------------------------------------------------------
// An event object answers only while its delivery runs, so its classes are swept inside the
// delivery: every event of every window of the world reaches one slot, which sweeps each class the
// event casts to (IEvtArgs and the event class of its own) the first time it comes. Input to each
// window - clicks, double and right clicks, moves, the wheel, keys, focus - raises them.
const WM = {MOUSEMOVE: 0x0200, LBUTTONDOWN: 0x0201, LBUTTONUP: 0x0202, LBUTTONDBLCLK: 0x0203, RBUTTONDOWN: 0x0204,
            RBUTTONUP: 0x0205, MOUSEWHEEL: 0x020A, KEYDOWN: 0x0100, KEYUP: 0x0101, CHAR: 0x0102};
const KEYS = [0x28, 0x26, 0x27, 0x25, 0x24, 0x23, 0x0D, 0x20, 0x41, 0x2E, 0x08, 0x09, 0x1B];
let delivering = false;
function sweepEvent(evt) {
  if (delivering) return;
  delivering = true;
  const last = [];
  try {
    const casts = [];
    for (const p of chainOf(evt, false)) casts.push({proto: p, obj: evt, label: "evt"});
    for (const name of Object.keys(k).filter((n) => /^toEvent/.test(n)).sort()) {
      let c;
      try {
        c = k[name](evt);
      } catch (e) {
        continue;
      }
      if (c && typeof c === "object") {
        labels.set(c, name + "(evt)");
        for (const p of chainOf(c, false)) casts.push({proto: p, obj: c, label: name + "(evt)"});
      }
    }
    if (casts.some((c) => !sweptProtos.has(c.proto))) stats.objects++;
    for (const c of casts) sweepProto(c.proto, c.obj, c.label, "Events", last, true);
    for (const t of last) {
      countOnce("methods", t.proto, t.name);
      sweepCallable(t, "Events");
    }
  } finally {
    delivering = false;
  }
}
function sweepEvents() {
  const slotFn = (evt) => {
    sweepEvent(evt);
    return 0;
  };
  const ids = Object.keys(k).filter((n) => /^EVT_/.test(n)).sort().map((n) => k[n]);
  const windows = [world.root];
  for (const tag of CONTROL_TAGS) {
    const w = world.root.FindIChildByName("c_" + tag);
    if (w) windows.push(w);
  }
  for (const w of windows) for (const id of ids) k.SConnect(w, id, null, slotFn);
  world.host.onEvt = slotFn;
  // a message's handled flag, a class that exists only during the message's delivery
  world.host.onMsg = (hwnd, msg, wp, lp, handle) => {
    if (handle && typeof handle === "object" && !delivering) {
      delivering = true;
      const last = [];
      try {
        labels.set(handle, "msgHandle");
        if (chainOf(handle, false).some((p) => !sweptProtos.has(p))) stats.objects++;
        for (const p of chainOf(handle, false)) sweepProto(p, handle, "msgHandle", "Events", last, true);
        for (const t of last) sweepCallable(t, "Events");
      } finally {
        delivering = false;
      }
    }
  };
  const host = world.host;
  const at = (x, y) => ((y & 0xffff) << 16) | (x & 0xffff);
  for (const w of windows) {
    const rc = w.GetWindowRect();
    const points = [at(rc.left + 5, rc.top + 5), at((rc.left + rc.right) >> 1, (rc.top + rc.bottom) >> 1),
                    at(rc.left + 5, rc.bottom - 5)];
    note("input to " + labels.get(w));
    w.SetFocus?.();
    for (const pt of points) {
      host.SendMessage(WM.MOUSEMOVE, 0, pt);
      host.SendMessage(WM.LBUTTONDOWN, 1, pt);
      host.SendMessage(WM.LBUTTONUP, 0, pt);
      host.SendMessage(WM.LBUTTONDBLCLK, 1, pt);
      host.SendMessage(WM.LBUTTONUP, 0, pt);
      host.SendMessage(WM.RBUTTONDOWN, 2, pt);
      host.SendMessage(WM.RBUTTONUP, 0, pt);
      host.SendMessage(WM.MOUSEWHEEL, -120 << 16, pt);
    }
    for (const key of KEYS) {
      host.SendMessage(WM.KEYDOWN, key, 0);
      host.SendMessage(WM.CHAR, key, 0);
      host.SendMessage(WM.KEYUP, key, 0);
    }
    host.SendMessage(WM.MOUSEMOVE, 0, at(-5, -5));
    slice(0);
  }
  // what calls raise: selections, pages, values
  note("calls that raise events");
  for (const w of windows) {
    for (const qi of ["QiIListBox", "QiIComboBox", "QiITabCtrl", "QiIStackView"]) {
      const c = k[qi](w);
      if (c) for (const i of [1, 0]) c.SetCurSel?.(i);
    }
    w.ShowWindow?.(0);
    w.ShowWindow?.(1);
    w.Move2?.(1, 1, 30, 30);
  }
  slice(0);
}

// ---- layouts ------------------------------------------------------------------------------------------
// A layout is a setter too: each control tag is made from a layout element with each attribute at
// each extreme text, clicked and keyed, and destroyed. Attributes a tag does not read are kept as
// attributes, so every tag gets every attribute.
const LAYOUT_ATTRS = ["id", "name", "text", "pos", "visible", "enable", "checked", "itemHeight", "itemWidth", "curSel",
                      "min", "max", "value", "step", "vertical", "viewSize", "indent", "checkBox", "autoStart",
                      "headerHeight", "skin", "tabWidth", "tabHeight", "time", "buddy", "maxBuf", "readOnly",
                      "multiLines", "cueText", "cueColor", "wordWrap", "rich", "title", "icon", "alpha", "width", "height",
                      "weight", "sort"];
const LAYOUT_TEXTS = ["2147483647", "-2147483648", "4294967295", "99999999999999999999", "-1", "0", "-0", "", "x",
                      "1e308", "NaN", "0x7fffffff", "2147483647,2147483647,-2147483648,-2147483648",
                      "-2147483648,-2147483648,2147483647,2147483647", ",,,", "1,2,3,4,5", "#ffffffffff",
                      "9999-99-99 99:99:99", "&#0;", "x".repeat(65536)];
// What a tag holds when it is made with a layout: items, pages, a template.
const LAYOUT_INNER = {
  listbox: '<items><item text="a" data="7"/><item text="b"/></items>',
  combobox: '<items><item text="a"/><item text="b"/></items>',
  header: '<items><item width="40">a</item><item weight="1">b</item></items>',
  tabctrl: '<page title="a"><button pos="0,0,9,9"/></page><page title="b"/>',
  stack: '<window name="s0"/><window name="s1"/>',
  listview: '<template><text pos="0,0,-0,-0"/></template>', mclistview: '<template><text/></template>',
  tileview: '<template><text/></template>', treeview: '<template><text/></template>',
};
function sweepLayouts() {
  const root = world.root;
  const host = world.host;
  const xmlText = (t) => t.replace(/&(?!#0;)/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
  for (const tag of CONTROL_TAGS) {
    for (const attr of LAYOUT_ATTRS) {
      if (!cfg.only.test("layout " + tag + "." + attr)) continue;
      const made = [];
      for (const text of LAYOUT_TEXTS) {
        const extra = attr === "pos" ? "" : ' pos="0,0,100,100"';
        const xml = "<" + tag + ' name="L"' + extra + " " + attr + '="' + xmlText(text) + '">' +
                    (LAYOUT_INNER[tag] || "") + "</" + tag + ">";
        const t = {name: "CreateChildrenFromXml", fn: root.CreateChildrenFromXml, self: root,
                   label: "layout " + tag + "." + attr + "=" + describe(text)};
        stats.calls++;
        note(stats.calls + " " + t.label);
        try {
          root.CreateChildrenFromXml(xml);
          stats.returned++;
        } catch (e) {
          judge(e);
        }
        const w = root.FindIChildByName("L");
        if (w) {
          stats.objects++;
          w.SetName("M");
          made.push(w);
          w.SetFocus?.();
          for (const [msg, wp, lp] of [[0x0201, 1, 0x00050005], [0x0202, 0, 0x00050005], [0x0100, 0x28, 0],
                                        [0x0102, 0x41, 0], [0x020A, -120 << 16, 0x00050005]]) {
            host.SendMessage(msg, wp, lp);
          }
        }
      }
      note("slice after layout " + tag + "." + attr);
      slice(0);
      for (const w of made) w.Destroy();
      stats.attributes++;
    }
  }
}

// ---- holders: what a member was handed, read back after it went -------------------------------------
// Every member of the world that takes an object (found by asking, as the sane arguments are: the
// binding names the class a position wants) is handed a fresh object of that class, which is then
// freed each way a script can free one of its kind; once the loop has run a live window's timer tick
// and a live animation to its stop, every reader of the holder is called, and the readers of what
// they hand back. A holder that kept the object without a reference reads freed memory, which the
// checkers report; the call log names the reader, the member, the class and the way.

// How a fresh object of each class that an argument takes is made, and the ways a script frees it.
// `make()` answers what the ways work on: {obj, and the objects it belongs to}; a way's `free(parts)`
// frees it and answers what the script still holds of it (read back with the holder), if anything.
// `deliver(use)`: a class whose objects live inside a call (an event during its delivery) is handed
// over from there, and freed by the end of the call. A class that an argument takes and that has no
// entry fails the run (a "cannot make" line): a new class gets its entry here. `none`: why a script
// cannot make a fresh one at all.
const dropped = {name: "dropped and collected", free: () => undefined};
const released = {name: "its last Release", free: (p) => { p.obj.Release(); }};
const WINDOW_WAYS = [
  {name: "its Destroy", free: (p) => { p.obj.Destroy(); }},
  {name: "the Destroy of its parent", free: (p) => { p.parent.Destroy(); }},
  {name: "its host's DestroyWindow", free: (p) => { p.host.DestroyWindow(); }},
  {name: "WM_CLOSE to its host", free: (p) => { p.host.SendMessage(0x0010, 0, 0); }},
  {name: "its host dropped and collected", free: () => undefined},
  // the window itself stays with the script: what it keeps of its host is read back
  {name: "its host's DestroyWindow, the window kept", keeps: true,
   free: (p) => { p.host.DestroyWindow(); return p.obj; }},
  {name: "WM_CLOSE to its host, the window kept", keeps: true,
   free: (p) => { p.host.SendMessage(0x0010, 0, 0); return p.obj; }},
];
// What a host's readers that take nothing hand out (its root, its non-client painter...), kept by the
// script while the host goes: what they keep of the host is read back.
function partsOf(obj) {
  const parts = [];
  for (const r of readersOf(obj, "fresh host") || []) {
    if (!r.getter && r.args.length) continue;
    const res = invoke({name: r.name, fn: r.fn, self: obj, label: "fresh host." + r.name}, [], "(a part kept)");
    if (res.ok && res.value !== null && typeof res.value === "object" && chainOf(res.value, false).length) {
      parts.push(res.value);
    }
  }
  return parts;
}
const HOST_WAYS = [
  {name: "its DestroyWindow", free: (p) => { p.obj.DestroyWindow(); }},
  {name: "WM_CLOSE", free: (p) => { p.obj.SendMessage(0x0010, 0, 0); }},
  dropped,
  {name: "its DestroyWindow, what it handed out kept", free: (p) => {
    const parts = partsOf(p.obj);
    p.obj.DestroyWindow();
    return parts;
  }},
  {name: "WM_CLOSE, what it handed out kept", free: (p) => {
    const parts = partsOf(p.obj);
    p.obj.SendMessage(0x0010, 0, 0);
    return parts;
  }},
];
// A fresh host of layout:pair (a parent holding a button), created.
function freshHost() {
  const host = named(new k.JsHostWnd("layout:pair"), "fresh host");
  must(host.Create(0, 0, 0, 0, 0), "a fresh host's window");
  return host;
}
function freshWindow() {
  const host = freshHost();
  const obj = must(host.FindIChildByName("w"), "a fresh host's button");
  return {obj, parent: host.FindIChildByName("parent"), host};
}
// Taken once, before any round can hand the image another skin or end it: the wrapper keeps it.
let theWorldSkin = null;
const worldSkin = () =>
  theWorldSkin ??= must(k.QiIImageWnd(world.root.FindIChildByName("c_img")).GetSkin(), "the world's skin");
function freshValueAnimator() {
  const owner = new k.SValueAnimator();
  must(owner.LoadAniamtor("animator:short"), "a fresh value animator");
  return owner;
}
const FRESH = {
  IWindow: {make: freshWindow, ways: WINDOW_WAYS},
  IHostWnd: {make: () => ({obj: freshHost()}), ways: HOST_WAYS},
  INativeWnd: {make: () => {
    const obj = k.CreateKuvoFactory().CreateNativeWnd();
    must(obj.CreateNative("fresh", 0, 0, 0, 0, 10, 10, 0, 0, 0), "a fresh native window");
    return {obj};
  }, ways: [...HOST_WAYS, released]},
  IAnimation: {make: () => ({obj: k.GetApp().LoadAnimation("anim:fade")}), ways: [released]},
  // from a provider of its own: the application's manager may have been emptied by then
  IBitmapS: {make: () => {
    const provider = k.CreateKuvoFactory().CreateResProvider(1);
    must(k.InitFileResProvider(provider, W), "an image's provider");
    const obj = provider.LoadImage("png", "x");
    provider.Release();
    return {obj};
  }, ways: [released]},
  // a skin of its own is a scaled copy of the world's; the pool's skins live as long as the application
  ISkinObj: {make: () => ({obj: worldSkin().Scale(2)}), ways: [released], standIn: () => ({obj: worldSkin()})},
  ILvAdapter: {make: () => ({obj: new k.SLvAdapter()}), ways: [dropped]},
  IMcAdapter: {make: () => ({obj: new k.SMcLvAdapter()}), ways: [dropped]},
  ITvAdapter: {make: () => ({obj: new k.STvAdapter()}), ways: [dropped]},
  SValueAnimator: {make: () => ({obj: freshValueAnimator()}), ways: [dropped]},
  IValueAnimator: {make: () => ({obj: freshValueAnimator().GetIValueAnimator()}),
                   ways: [{name: "its animator dropped and collected", free: () => undefined}]},
  IInterpolator: {make: () => ({obj: freshValueAnimator().GetIValueAnimator().getInterpolator()}),
                  ways: [{name: "its animator dropped and collected", free: () => undefined}]},
  SPropertyValuesHolder: {make: () => ({obj: new k.SPropertyValuesHolder()}), ways: [dropped]},
  IPropertyValuesHolder: {make: () => ({obj: new k.SPropertyValuesHolder().GetIPropertyValuesHolder()}),
                          ways: [{name: "its script holder dropped and collected", free: () => undefined}]},
  SDropTarget: {make: () => ({obj: new k.SDropTarget()}), ways: [dropped]},
  IEvtSlot: {make: () => ({obj: k.CreateKuvoFactory().CreateFuncSlot(0)}), ways: [released]},
  IResProvider: {make: () => {
    const obj = k.CreateKuvoFactory().CreateResProvider(1);
    must(k.InitFileResProvider(obj, W), "a fresh resource provider");
    return {obj};
  }, ways: [released]},
  ITranslatorMgr: {make: () => ({obj: k.CreateTranslatorMgr()}), ways: [released]},
  ITranslator: {make: () => {
    const out = [];
    must(k.CreateTranslatorMgr().CreateTranslator(out), "a fresh translator");
    return {obj: out[0]};
  }, ways: [released]},
  ILogMgr: {make: () => ({obj: k.CreateLogMgr()}), ways: [released]},
  JsLogFileBuilder: {make: () => ({obj: new k.JsLogFileBuilder()}), ways: [dropped]},
  HttpRequest: {make: () => ({obj: new k.HttpRequest("http://127.0.0.1:9/", "get")}), ways: [dropped]},
  IStringA: {make: () => ({obj: new k.SStringA("fresh")}), ways: [dropped]},
  IStringW: {make: () => ({obj: new k.SStringW("fresh")}), ways: [dropped]},
  IXmlDoc: {make: () => {
    const obj = new k.SXmlDoc();
    must(obj.LoadString('<a b="1"><c/></a>', 0), "a fresh document");
    return {obj};
  }, ways: [dropped]},
  IXmlNode: {make: () => {
    const doc = new k.SXmlDoc();
    must(doc.LoadString('<a b="1"><c/></a>', 0), "a fresh document");
    return {obj: doc.Root().FirstChild()};
  }, ways: [{name: "its document dropped and collected", free: () => undefined}]},
  IXmlAttr: {make: () => {
    const doc = new k.SXmlDoc();
    must(doc.LoadString('<a b="1"><c/></a>', 0), "a fresh document");
    return {obj: doc.Root().FirstChild().FirstAttribute()};
  }, ways: [{name: "its document dropped and collected", free: () => undefined}]},
  RECT: {make: () => ({obj: new k.CRect(1, 2, 30, 40)}), ways: [dropped]},
  POINT: {make: () => ({obj: new k.CPoint(1, 2)}), ways: [dropped]},
  SIZE: {make: () => ({obj: new k.CSize(3, 4)}), ways: [dropped]},
  IMatrix: {none: "a script has no constructor of one"},
  // an event lives while it is delivered: a fresh button's command hands it over, and the delivery's
  // end (then the button's host ends) frees it
  IEvtArgs: {deliver: (use) => {
    const p = freshWindow();
    k.SConnect(p.obj, k.EVT_CMD, null, (e) => {
      use(e);
      return 1;
    });
    p.obj.FireCommand();
    p.host.DestroyWindow();
  }, ways: [{name: "the end of its delivery"}]},
  // a script function kept by a member or a callback property
  function: {make: () => ({obj: () => 0}), ways: [dropped]},
};

// Members and properties never asked or read here: the ones that end the application's loop, which
// every round runs; what LAST ends is handed over last, the rest of LAST is not a reader.
const HOLDERS_LEFT_OUT = ["Quit", "RemoveMsgLoop", "SetMsgLoopFactory", "SetScriptFactory", "AddRef"];
const leftOut = (name, self) => HOLDERS_LEFT_OUT.includes(name) ||
                                (name === "Run" && self && typeof self.Quit === "function");
const READER = /^(Get|Find|Is|Query|get|find|is|query)($|[A-Z0-9_])/;

// Asks a member what each position takes, as saneArgs does, with fresh objects where a class is
// wanted (so that asking ends nothing of the world): {args, classes (position -> class name), read
// (position -> a conversion read it), values (positions that may take a script value), zero (takes
// nothing)}, or {dead} when its object has gone.
const standIns = new Map();  // class name -> what make() answered, freed at the end of the run
function standIn(cls) {
  if (!standIns.has(cls)) {
    const f = FRESH[cls];
    let parts = {obj: 0};
    if (f && (f.standIn || f.make)) {
      keepWorld("a stand-in " + cls);
      try {
        parts = (f.standIn || f.make)();
        must(parts.obj, "a fresh " + cls);
        named(parts.obj, "a " + cls);
      } catch (e) {
        cannot("a fresh " + cls, String(e));
      }
    }
    standIns.set(cls, parts);
  }
  return standIns.get(cls).obj;
}
function freeStandIns() {
  for (const [cls, parts] of standIns) {
    if (!parts.obj || FRESH[cls].standIn) continue;
    note("// the stand-in " + cls + " freed");
    try {
      FRESH[cls].ways[0].free(parts);
    } catch (e) {
      judge(e);
    }
  }
  standIns.clear();
}
const classOf = (e) => {
  const m = /^(\w+)( or 0)?$/.exec(e.what);
  return m && !/^(0|an?|the|object|native|out-parameter)\b/.test(e.what) ? m[1] : null;
};
function askMember(target) {
  const args = new Array(MAX_POS);
  const read = new Array(MAX_POS).fill(false);
  const refused = new Array(MAX_POS).fill(false);
  const classes = [];
  // a plain object would pass for a wrapper whose object has gone: the spies are of a bound class, so
  // that a position taking another class names it, and a dead `this` is the only "no this pointer"
  for (let i = 0; i < MAX_POS; i++) {
    args[i] = named(Object.assign(new k.CPoint(1, 2), {valueOf() { read[i] = true; return 0; },
                                                       toString() { read[i] = true; return "a"; }}), "asked");
  }
  const take = (i, e) => {
    refused[i] = true;
    const cls = classOf(e);
    if (cls) classes[i] = cls;
    args[i] = cls ? standIn(cls) : defaultFor(e.what) ?? 0;
  };
  const sane = Object.prototype.hasOwnProperty.call(SANE, target.name) ? SANE[target.name]() : [];
  sane.forEach((v, i) => { args[i] = v; });
  for (let round = 0; round < MAX_POS * 2; round++) {
    const r = invoke(target, args, "(asking)");
    if (round === 0 && !r.ok && r.error instanceof TypeError && /no this pointer/.test(r.error.message)) {
      return {dead: true};
    }
    const e = argError(r);
    if (!e || e.index < 0 || e.index >= MAX_POS || refused[e.index]) break;
    take(e.index, e);
  }
  // a plain object may pass for a missing object, or be read as an address: objects of a wrong class
  // are refused by name
  for (let i = sane.length; i < MAX_POS; i++) {
    if (refused[i]) continue;
    for (const wrong of [new k.CPoint(1, 2), new k.SStringA("w")]) {
      const a = args.slice();
      a[i] = named(wrong, "wrong-class");
      const e = argError(invoke(target, a, "(asking)"));
      if (e && e.index === i) {
        take(i, e);
        break;
      }
    }
  }
  let n = 0;
  for (let i = 0; i < MAX_POS; i++) if (read[i] || refused[i]) n = i + 1;
  for (let i = 0; i < MAX_POS; i++) if (!refused[i] && i >= sane.length) args[i] = read[i] ? 0 : "a";
  // a position that takes a script value (a listener, a callback) converts nothing: the two past the
  // last position that was read or refused, and those between, may be one
  const values = [];
  for (let i = sane.length; i < Math.min(n + 2, MAX_POS); i++) if (!read[i] && !refused[i]) values.push(i);
  return {args: args.slice(0, Math.max(n, sane.length)), classes, read, values, zero: n === 0 && !sane.length};
}

// What each member of a prototype takes, asked once on the first object of the prototype met; a
// member of LAST is asked only when its turn comes (asking makes the call).
const askedCache = new Map();  // prototype -> Map name -> askMember's answer
function asked(proto, name, fn, self, label) {
  let m = askedCache.get(proto);
  if (!m) askedCache.set(proto, (m = new Map()));
  if (!m.has(name)) {
    // a member whose asking meets an open fault is neither asked nor handed anything
    const open = openFault({family: "Holders", of: label, name, pos: -3, value: "asking"});
    if (open) stats.skippedCalls++;
    m.set(name, open ? {dead: true} : askMember({name, fn, self, label: label + "." + name}));
  }
  return m.get(name);
}

// The readers of an object: the members of its chain that read (by name, or that take nothing), and
// its properties.
const readerCache = new Map();  // prototype -> [{name, fn, args, getter}]
function readersOf(obj, label) {
  const out = [];
  for (const p of chainOf(obj, false)) {
    if (!readerCache.has(p)) {
      const list = [];
      for (const name of Object.getOwnPropertyNames(p)) {
        if (name === "constructor" || LAST.includes(name) || leftOut(name, obj) || denied(name, obj)) {
          continue;
        }
        const d = Object.getOwnPropertyDescriptor(p, name);
        if (d.get) list.push({name, fn: d.get, args: [], getter: true});
        if (typeof d.value !== "function") continue;
        const a = asked(p, name, d.value, obj, label);
        if (a.dead) return null;  // asked on an object that has gone: asked again on the next one
        if (READER.test(name) || a.zero) list.push({name, fn: d.value, args: a.args});
      }
      readerCache.set(p, list);
      stats.readers += list.length;
    }
    out.push(...readerCache.get(p));
  }
  return out;
}

// The module's own readers (the captured window, the active one...): read in every round.
function moduleReaders() {
  return Object.keys(k).filter((n) => READER.test(n) && typeof k[n] === "function" && !denied(n, k)).sort()
      .map((name) => ({name, fn: k[name], self: k, label: "k." + name}));
}

// Calls every reader of `obj`, and (depth 1) every reader of each object they hand back.
function readBack(obj, label, tag, depth, seen) {
  if (obj === null || typeof obj !== "object" || seen.has(obj)) return;
  seen.add(obj);
  // an object that has gone answers nothing: its readers are asked on a live one
  const readers = readersOf(obj, label);
  if (!readers) {
    for (const p of chainOf(obj, false)) askedCache.delete(p);
    return;
  }
  for (const r of readers) {
    const res = invoke({name: r.name, fn: r.fn, self: obj, label: label + (r.getter ? ".get " : ".") + r.name},
                       r.getter ? [] : r.args, tag);
    const v = res.ok ? res.value : undefined;
    if (depth > 0 && v !== null && typeof v === "object" && chainOf(v, false).length &&
        !engineProtos.has(Object.getPrototypeOf(v))) {
      readBack(v, label + "." + r.name + "()", tag, depth - 1, seen);
    }
  }
}

// Asking the application's members sets its render factory to 0 (and the family's own calls may
// empty its resources): fresh images need both, so they are put back before each round.
let renderFactory = null;
function keepWorld(before) {
  keepResources(before);
  const app = k.GetApp();
  if (renderFactory && !app.GetRenderFactory()) {
    note("// render factory re-installed before " + before);
    app.SetRenderFactory(renderFactory);
  }
}

// The live window whose timer must tick and whose animation must stop in every round, in a host of
// its own that no member of the world reaches.
const probe = {};
function makeProbe() {
  probe.host = named(new k.JsHostWnd("layout:pair"), "probe host");
  must(probe.host.Create(0, 0, 0, 0, 0), "the probe's host");
  probe.wnd = must(probe.host.FindIChildByName("w"), "the probe window");
  probe.anim = must(k.GetApp().LoadAnimation("anim:fade"), "the probe's animation");
  k.SConnect(probe.wnd, k.EVT_TIMER, null, () => {
    probe.ticked = true;
    probe.wnd.KillTimer(1);
    return 1;
  });
  k.SConnect(probe.wnd, k.EVT_ANIMATION_STOP, null, () => {
    probe.stopped = true;
    return 1;
  });
}
// `playing`: the probe already plays the round's animation (else it starts its own).
function settle(playing) {
  probe.ticked = probe.stopped = false;
  must(probe.wnd.SetTimer(1, 1), "the probe's timer");
  if (!playing) probe.wnd.StartAnimation(probe.anim);
  // a limit that only a hang reaches: the timer's period is 1 ms, the animation's 10 ms
  const limit = Date.now() + 30000;
  while (!(probe.ticked && probe.stopped) && Date.now() < limit) slice(1);
  if (!(probe.ticked && probe.stopped)) {
    throw new Error("sweep: the probe's " + (probe.ticked ? "animation stop" : probe.stopped ? "timer tick" :
                    "timer tick and animation stop") + " did not come");
  }
}

// The members of the holders that take an object: {holder, label, proto, name, target or setter, pos,
// cls, args}; the members of LAST are left to their turn.
function holderSites(protos) {
  const sites = [];
  for (const [proto, s] of protos) {
    const values = [];
    for (const name of Object.getOwnPropertyNames(proto)) {
      if (name === "constructor" || leftOut(name, s.obj) || denied(name, s.obj)) continue;
      if (LAST.includes(name)) continue;
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (d.set && CALLBACK.test(name)) {
        sites.push({holder: s.obj, label: s.label, proto, name, setter: d.set, pos: 0, cls: "function", args: [0]});
      }
      if (typeof d.value !== "function") continue;
      const a = asked(proto, name, d.value, s.obj, s.label);
      if (a.dead) continue;
      const target = specialTarget({name, fn: d.value, self: s.obj, of: s.label, label: s.label + "." + name});
      a.classes.forEach((cls, pos) => {
        if (cls) sites.push({holder: s.obj, label: s.label, proto, name, target, pos, cls, args: a.args});
      });
      for (const pos of a.values) values.push({target, pos, args: a.args});
    }
    // the script values: every member takes fresh functions at once, the holder read back once
    if (values.length) {
      sites.push({holder: s.obj, label: s.label, proto, name: "(members)", pos: -1, cls: "function", values,
                  what: "the members of " + s.label + " took fresh functions where they convert nothing"});
    }
  }
  return sites;
}

// The module functions that take a script value beside an object: the object is the holder (the
// window that SConnect subscribes a function to).
function moduleSites() {
  const sites = [];
  for (const n of namespaces()) {
    if (n.family === "Engine") continue;
    for (const name of Object.getOwnPropertyNames(n.ns).sort()) {
      const fn = n.ns[name];
      if (typeof fn !== "function" || (fn.prototype && typeof fn.prototype === "object")) continue;
      if (denied(name, n.ns) || READER.test(name) || leftOut(name, n.ns)) continue;
      const a = asked(n.ns, name, fn, n.ns, n.label);
      if (a.dead) continue;
      const at = a.classes.findIndex((c) => c);
      if (at < 0 || !a.values.length || !a.args[at]) continue;
      const target = {name, fn, self: n.ns, of: n.label, label: n.label + "." + name};
      sites.push({holder: a.args[at], label: "its " + a.classes[at], proto: n.ns, name, pos: -1, cls: "function",
                  what: target.label + " took fresh functions where it converts nothing",
                  values: a.values.map((pos) => ({target, pos, args: a.args}))});
    }
  }
  return sites;
}

// Holders that no seed is: what the seeds' readers hand back, of prototypes no seed reaches (the
// interface of a holder of property values...), each prototype once.
function discoveredHolders(protos) {
  const known = new Set(protos.map(([p]) => p));
  const found = [];
  for (const [, s] of protos.slice()) {
    const readers = readersOf(s.obj, s.label);
    if (!readers) continue;
    for (const r of readers) {
      const res = invoke({name: r.name, fn: r.fn, self: s.obj, label: s.label + "." + r.name}, r.getter ? [] : r.args,
                         "(finding holders)");
      const v = res.ok ? res.value : null;
      if (v === null || typeof v !== "object") continue;
      for (const p of chainOf(v, false)) {
        if (known.has(p) || engineProtos.has(p)) continue;
        known.add(p);
        const label = s.label + "." + r.name + "()";
        labels.set(v, label);
        found.push([p, {family: "Holders", label, obj: v}]);
      }
    }
  }
  return found;
}

// One round: the site's member takes a fresh object, which is freed `way`; after the loop's tick and
// stop, the holder, what the script still holds of the object and the module are read back.
function holderRound(site, fresh, way) {
  const what = (site.what || site.label + "." + site.name + " took a fresh " + site.cls + " at " + site.pos) +
               ", freed: " + way.name;
  if (!cfg.only.test(what)) return;
  const fault = {family: "Holders", of: site.label, name: site.name, pos: site.pos, value: site.cls + ", " + way.name};
  if (openFault(fault)) {
    stats.skippedCalls++;
    return;
  }
  keepWorld(what);
  note("// " + what);
  stats.objects++;
  const use = (obj) => {
    named(obj, "fresh " + site.cls);
    if (site.values) {
      // one fresh function for each member and position
      for (const v of site.values) {
        const args = v.args.slice();
        while (args.length <= v.pos) args.push(0);
        args[v.pos] = named(() => 0, "fresh function");
        invoke(v.target, args, "(handed at " + v.pos + ")");
      }
      return;
    }
    if (site.setter) {
      invoke({name: site.name, fn: site.setter, self: site.holder, label: site.label + ".set " + site.name}, [obj]);
      return;
    }
    const args = site.args.slice();
    while (args.length <= site.pos) args.push(0);
    args[site.pos] = obj;
    const r = invoke(site.target, args, "(handed)");
    if (r.ok && r.value !== null && typeof r.value === "object" && chainOf(r.value, false).length) made = r.value;
  };
  let made;  // what the member handed back (a timer made over the slot it took)
  let kept;
  if (fresh.deliver) {
    fresh.deliver(use);
  } else {
    let parts = fresh.make();
    if (!must(parts.obj, "a fresh " + site.cls)) return;
    use(parts.obj);
    kept = way.free(parts);
    parts = null;
  }
  std.gc();
  settle();
  const tag = "(" + what + ")";
  const seen = new Set();
  readBack(site.holder, site.label, tag, 1, seen);
  if (made) readBack(made, site.label + "." + site.name + "()", tag, 1, seen);
  readKept(kept, "kept " + site.cls, tag, seen);
  for (const m of holderModuleReaders) invoke(m, [], tag);
  kept = made = null;
}
function readKept(kept, label, tag, seen) {
  if (Array.isArray(kept)) {
    for (const x of kept) readBack(x, label + " " + describe(x), tag, 0, seen);
  } else if (kept) {
    readBack(kept, label, tag, 1, seen);
  }
}

// The other way round: a fresh holder of the site's own class takes the live stand-in and goes; what
// the stand-in keeps of the holder (a listener, a window it plays on, a back-pointer) is read back.
function reverseRound(site, holderCls, way) {
  const arg = standIn(site.cls);
  const what = "a fresh " + holderCls + "." + site.name + " took " + describe(arg) + " at " + site.pos +
               ", the holder freed: " + way.name;
  if (!cfg.only.test(what)) return;
  if (openFault({family: "Holders", of: "fresh " + holderCls, name: site.name, pos: site.pos,
                 value: holderCls + ", " + way.name})) {
    stats.skippedCalls++;
    return;
  }
  keepWorld(what);
  note("// " + what);
  stats.objects++;
  let parts = FRESH[holderCls].make();
  if (!must(parts.obj, "a fresh " + holderCls)) return;
  named(parts.obj, "fresh " + holderCls);
  const args = site.args.slice();
  args[site.pos] = arg;
  invoke({name: site.name, fn: site.target.fn, self: parts.obj, label: "fresh " + holderCls + "." + site.name}, args,
         "(handed)");
  // an animation that the holder plays is played by the probe too: its stop must come after the holder went
  const playing = site.cls === "IAnimation";
  if (playing) {
    probe.stopped = false;
    probe.wnd.StartAnimation(arg);
  }
  let kept = way.free(parts);
  parts = null;
  std.gc();
  settle(playing);
  const tag = "(" + what + ")";
  const seen = new Set();
  readBack(arg, "the " + site.cls + " it took", tag, 1, seen);
  readKept(kept, "kept " + holderCls, tag, seen);
  for (const m of holderModuleReaders) invoke(m, [], tag);
  kept = null;
}

// Fresh holders of the control interfaces: the same query of the same tag of a host of layout:all of
// its own (the query's reference is the script's, given back before the window goes, or kept).
const CONTROL_WAYS = [
  {name: "its window's Destroy", free: (p) => { p.obj.Release(); p.window.Destroy(); }},
  {name: "its host's DestroyWindow", free: (p) => { p.obj.Release(); p.host.DestroyWindow(); }},
  {name: "WM_CLOSE to its host", free: (p) => { p.obj.Release(); p.host.SendMessage(0x0010, 0, 0); }},
  {name: "its host's DestroyWindow, the control kept", free: (p) => { p.host.DestroyWindow(); return p.obj; }},
];
function controlHolders() {
  for (const s of seeds) {
    const m = /^(Qi\w+)\((\w+)\)$/.exec(s.label);
    if (!m || FRESH[s.label]) continue;
    FRESH[s.label] = {ways: CONTROL_WAYS, holderOnly: true, make: () => {
      const host = named(new k.JsHostWnd("layout:all"), "fresh host of all");
      must(host.Create(0, 0, 0, 0, 0), "a fresh host of all");
      const window = must(host.FindIChildByName("c_" + m[2]), "a fresh c_" + m[2]);
      return {obj: k[m[1]](window), window, host};
    }};
  }
}

// The class of FRESH whose fresh objects have `proto` in their chain, if any.
const freshClassCache = new Map();
function freshClassOf(proto) {
  if (!freshClassCache.size) {
    controlHolders();
    for (const cls of Object.keys(FRESH)) {
      if (!FRESH[cls].make || cls === "function") continue;
      // a control's holder: its seed shows its chain
      const seedOf = FRESH[cls].holderOnly && seeds.find((x) => x.label === cls);
      const obj = seedOf ? seedOf.obj : standIn(cls);
      if (obj && typeof obj === "object") {
        for (const p of chainOf(obj, false)) if (!freshClassCache.has(p)) freshClassCache.set(p, cls);
      }
    }
  }
  return freshClassCache.get(proto);
}

function runSites(sites) {
  for (const site of sites) {
    const fresh = FRESH[site.cls];
    if (!fresh) {
      cannot("a fresh " + site.cls, "no entry in FRESH for what " + site.label + "." + site.name + " takes");
      continue;
    }
    if (fresh.none) continue;
    if (!site.values) countOnce("methods", site.proto, site.name);
    for (const way of fresh.ways) holderRound(site, fresh, way);
    const holderCls = site.target && !site.values && site.proto !== k && freshClassOf(site.proto);
    if (holderCls && standIn(site.cls)) for (const way of FRESH[holderCls].ways) reverseRound(site, holderCls, way);
  }
}

// A case that answered wrong: a "sweep: row" line, which fails the run in the driver.
function wrongAnswer(what, answer, want) {
  std.err.puts("sweep: row " + what + ": answered " + answer + ", want " + want + "\n");
  std.err.flush();
}

// Rows: what the family found, each as the small script that shows it, run before the sweep. A row
// answers a value, compared as text with `want`; a wrong answer is a "sweep: row" line, which fails the
// run. `open`: the id of the entry of OPEN_FAULTS whose fault it shows; left out while that is skipped.
const freshOf = (cls) => FRESH[cls].make();
const HOLDER_ROWS = [
  {name: "an owner destroyed and collected reads as 0", want: "0", run: () => {
    const p = freshOf("IWindow");
    let owner = p.obj;
    p.parent.SetIOwner(owner);
    owner.Destroy();
    owner = p.obj = null;
    std.gc();
    settle();
    const answer = p.parent.GetIOwner();
    p.host.DestroyWindow();
    return answer;
  }},
  ...[["DestroyWindow", (h) => h.DestroyWindow()], ["WM_CLOSE", (h) => h.SendMessage(0x0010, 0, 0)]]
      .map(([how, end]) => ({
        name: "a window kept past its host's " + how + " answers a command without its host", want: "0,0",
        run: () => {
          let p = freshOf("IWindow");
          const kept = p.obj;
          end(p.host);
          p = null;
          std.gc();
          settle();
          return [kept.FireCommand(), kept.GetIParent()];
        }})),
  {name: "an animation played by two windows stops on the one that stays", want: "true", run: () => {
     const p = freshOf("IWindow");
     const anim = k.GetApp().LoadAnimation("anim:fade");
     p.obj.StartAnimation(anim);
     probe.wnd.StartAnimation(anim);
     p.obj.Destroy();
     p.host.DestroyWindow();
     anim.Release();
     settle(true);
     return probe.stopped;
   }},
  {name: "a copied value animator takes a range", want: "true", run: () => {
    const copy = freshValueAnimator();
    copy.CopyFrom(freshValueAnimator().GetIValueAnimator());
    return copy.SetRange(1, 2);
  }},
  // the script's reference and the one Scale handed over are both given back, each with a Release
  {name: "a scaled skin's reference is the script's to give back", want: "1", run: () => {
    const scaled = worldSkin().Scale(3);
    scaled.AddRef();
    const held = scaled.Release();
    return held - scaled.Release();
  }},
];
function holderRows() {
  for (const row of HOLDER_ROWS) {
    if (!cfg.only.test("row " + row.name)) continue;
    if (row.open && skipped.some((f) => f.id === row.open)) {
      note("// row left out while its fault is open (" + row.open + "): " + row.name);
      continue;
    }
    keepWorld("row " + row.name);
    note("// row: " + row.name);
    stats.calls++;
    let answer;
    try {
      const v = row.run();
      answer = Array.isArray(v) ? v.map(String).join() : String(v);
    } catch (e) {
      answer = e.name + ": " + e.message;
    }
    if (answer !== row.want) wrongAnswer(row.name, answer, row.want);
  }
}

let holderModuleReaders = [];
function sweepHolders() {
  renderFactory = must(k.GetApp().GetRenderFactory(), "the application's render factory");
  makeProbe();
  worldSkin();
  holderModuleReaders = moduleReaders();
  holderRows();
  // the holders: the first object of each prototype that a seed reaches, as the families sweep them;
  // the members that end things come last, each asked when its turn comes, in LAST's order
  const protos = [...owner].filter(([, s]) => s.family !== "Engine");
  protos.push(...discoveredHolders(protos));
  runSites(holderSites(protos));
  runSites(moduleSites());
  for (const name of LAST) {
    if (leftOut(name, null)) continue;
    const with_ = protos.filter(([p]) => Object.prototype.hasOwnProperty.call(p, name));
    for (const [p, s] of with_) {
      const d = Object.getOwnPropertyDescriptor(p, name);
      if (typeof d.value !== "function" || denied(name, s.obj)) continue;
      const a = asked(p, name, d.value, s.obj, s.label);
      if (a.dead) continue;
      const target = specialTarget({name, fn: d.value, self: s.obj, of: s.label, label: s.label + "." + name});
      runSites(a.classes.map((cls, pos) => cls && {holder: s.obj, label: s.label, proto: p, name, target, pos, cls,
                                                    args: a.args}).filter(Boolean));
    }
  }
  freeStandIns();
  std.gc();
  slice(0);
}

// ---- event fields: what the first handler set, read by the handlers after it ---------------------------
// Each event the stand-in raises with a field that takes an object (the structures of
// platform/kuvo4/include/kuvo4/SEvents.def: the spin button's text, a window's view animation
// starting, repeating and stopping, a radio group's check, the item views' event of an item panel)
// is made to happen for real on a stage of its own (layout:fields): input sent to its host, calls,
// an animation played. Its first handler, a slot, sets a field to a fresh object and lets go of it
// each way a script can (the ways of FRESH); an event field gets 0 and then the event it held (the
// panel's own event, raised further out); the text field gets a text another event lends: one
// raised further out (taken), and one whose raise has ended (gone: refused with a TypeError, and the
// field keeps the raiser's own text). Each handler after it reads the field back and calls the
// readers of what it reads: a second slot, the named handler (AddEvent's, or the layout's attribute
// named after the event's class), the parent's slot as the event bubbles, the host's event hook
// (EvtHandlerProxy) and its onEvt; each alone after the first slot, then all that the event bubbles
// through at once. Last the raiser reads it where it does (the spin shows the text in its buddy).
// Every read must answer what was set; one of freed memory is the checkers', and the call log names
// the round, the field and the handler that read it.
const ROAD = {
  second: "a second slot", byName: "the named handler of AddEvent",
  byAttribute: "the named handler of the layout's attribute", parent: "the parent's slot",
  hook: "the host's event hook", onEvt: "the host's onEvt",
};
// The named handler handles the event: it goes no further, so it is a round of its own.
const ROAD_SETS = [...Object.values(ROAD).map((road) => [road]), [ROAD.second, ROAD.parent, ROAD.hook, ROAD.onEvt]];
// What a read answers, compared with what was set: the fresh object's own, taken before it was let go.
const FIELD_SIGNS = {
  IStringA: {what: "its text", sign: (v) => v.c_str()},
  IAnimation: {what: "its duration and repeat count", sign: (v) => v.getDuration() + "," + v.getRepeatCount()},
  IWindow: {what: "its name", sign: (v) => v.GetName()},
  IEvtArgs: {what: "its id", sign: (v) => v.GetID()},
};
// Readers of a text that read by another name, and members named as readers that change what they
// read (a text's buffer, asked for a length of 0, empties it).
const TEXT_READERS = ["c_str"];
const CHANGING_READERS = ["GetBuffer", "GetBufferSetLength"];
// An event field takes only an event that lasts as long: the one it held, after 0.
const EVENT_FIELD_WAYS = [{name: "0, then the event it held"}];
// The text field takes a text that the stage's lender spin lends while its event is raised further
// out; one it lent for an event that has ended is gone, and refused.
const LENT_TEXT = "lent by the lender";
const GONE = "TypeError: an object that is gone cannot be set into a field";
const TEXT_FIELD_WAYS = [{name: "a text lent by an event raised further out", lent: "live"},
                         {name: "a text lent by an event that has ended, refused", lent: "gone"}];

const stage = {};
let fieldRound = null;  // the round under way

function fieldAccess(obj, name) {
  for (let p = Object.getPrototypeOf(obj); p; p = Object.getPrototypeOf(p)) {
    const d = Object.getOwnPropertyDescriptor(p, name);
    if (d) return {proto: p, get: d.get, set: d.set};
  }
  return null;
}

// The stage: each raiser in a parent of its own, its host's hook and onEvt read in the rounds that
// name them; the views' adapters give them items to click.
function makeStage() {
  globalThis.sweepFieldByName = (e) => readLater(ROAD.byName, e);
  globalThis.sweepFieldByAttribute = (e) => readLater(ROAD.byAttribute, e);
  const host = stage.host = named(new k.JsHostWnd("layout:fields"), "stage host");
  must(host.Create(0, 0, 0, 0, 0), "the stage's host");
  stage.hook = new k.EvtHandlerProxy();
  must(stage.hook.InstallHook(host, {}, (e) => {
    readLater(ROAD.hook, e);
    return false;
  }), "the stage's event hook");
  host.onEvt = (e) => {
    readLater(ROAD.onEvt, e);
    return 0;
  };
  const find = (name) => must(host.FindIChildByName(name), "the stage's " + name);
  stage.played = must(k.GetApp().LoadAnimation("anim:twice"), "the stage's animation");
  const lv = new k.SLvAdapter();
  lv.onGetCount = () => 3;
  must(k.QiIListView(find("listview")).SetAdapter(lv), "the stage's list view adapter");
  const tile = new k.SLvAdapter();
  tile.onGetCount = () => 3;
  must(k.QiITileView(find("tileview")).SetAdapter(tile), "the stage's tile view adapter");
  const tv = new k.STvAdapter();
  must(tv.InsertItem(1, k.STVI_ROOT, k.STVI_LAST), "the stage's tree items");
  must(tv.InsertItem(2, k.STVI_ROOT, k.STVI_LAST), "the stage's tree items");
  must(k.QiITreeView(find("treeview")).SetAdapter(tv), "the stage's tree view adapter");
  const mc = new k.SMcLvAdapter();
  mc.onGetCount = () => 3;
  mc.onGetColumnName = (c) => "c" + c;
  const mcv = k.QiIMcListView(find("mclistview"));
  mcv.InsertColumn(-1, "a", 40, 0, 0);
  must(mcv.SetAdapter(mc), "the stage's multi-column view adapter");
  slice(0);

  // a click at (dx, dy) in a window of the stage
  const click = (w, dx, dy) => {
    const rc = w.GetWindowRect();
    const pt = (((rc.top + dy) & 0xffff) << 16) | ((rc.left + dx) & 0xffff);
    host.SendMessage(WM.LBUTTONDOWN, 1, pt);
    host.SendMessage(WM.LBUTTONUP, 0, pt);
  };
  // The events, as the stand-in raises them: `window` raises it (its slots and named handlers), in
  // `parent`; `fields` each field and the class it takes; `raises` what makes it happen (`waits`: it
  // comes from the loop); `matches` the raiser's event of the round, when it raises others of the id;
  // `shown` what the raiser shows of the field once its handlers are done.
  const sites = [];
  const site = (cls, id, name, fields, raises, more) =>
    sites.push(Object.assign({cls, id, name, window: find(name), parent: find("p_" + name), fields, raises}, more));
  const spin = find("spin");
  const spinCtl = k.QiISpinButtonCtrl(spin);
  const buddy = find("buddy");
  // the value goes 4, 5, 4, ...: each raise changes it, which is what raises the event
  site("EventSpinValue2String", k.EVT_SPIN_VALUE2STRING, "spin", [["strValue", "IStringA"]], [
    {name: "a click", run: () => click(spin, 5, spinCtl.GetValue() < 5 ? 5 : 35)},
    {name: "its SetValue", run: () => spinCtl.SetValue(spinCtl.GetValue() === 4 ? 5 : 4)},
  ], {shown: {name: "GetWindowText", label: "buddy.GetWindowText", what: "shown in its buddy", fn: buddy.GetWindowText,
              self: buddy, args: [false]}});
  const anim = find("anim");
  const play = [{name: "its animation played", run: () => anim.StartAnimation(stage.played), waits: true}];
  site("EventSwndAnimationStart", k.EVT_ANIMATION_START, "anim", [["pAni", "IAnimation"]], play);
  site("EventSwndAnimationRepeat", k.EVT_ANIMATION_REPEAT, "anim", [["pAni", "IAnimation"]], play);
  site("EventSwndAnimationStop", k.EVT_ANIMATION_STOP, "anim", [["pAni", "IAnimation"]], play);
  const unchecked = () => (find("r1").IsChecked() ? find("r2") : find("r1"));
  site("EventRadioGroupCheckChanged", k.EVT_RADIOGROUP_CHECK_CHANGED, "group", [["pChecked", "IWindow"]], [
    {name: "a click on its unchecked radio", run: () => click(unchecked(), 5, 5)},
    {name: "the SetCheck of its unchecked radio", run: () => unchecked().SetCheck(1)},
  ]);
  // the click on an item raises the panel's click, then its click-up: the round's is the click
  const ofClick = (e) => {
    const org = k.toEventOfPanel(e).pOrgEvt;
    return !!org && org.GetID() === k.EVT_ITEMPANEL_CLICK;
  };
  for (const [name, dy] of [["listview", 5], ["treeview", 5], ["tileview", 5], ["mclistview", 25]]) {
    const view = find(name);
    site("EventOfPanel", k.EVT_OFPANEL, name, [["pPanel", "IWindow"], ["pOrgEvt", "IEvtArgs"]],
         [{name: "a click on its first item", run: () => click(view, 5, dy)}], {matches: ofClick});
  }
  // The lender spin lends its text to `stage.lending` while its event runs; it handles the event, which
  // goes no further up (the stage's hook and onEvt hear only the rounds' events).
  const lender = find("lender");
  const lenderCtl = k.QiISpinButtonCtrl(lender);
  k.SConnect(lender, k.EVT_SPIN_VALUE2STRING, null, (e) => {
    const use = stage.lending;
    stage.lending = null;
    if (use) {
      const text = k.toEventSpinValue2String(e).strValue;
      text.Assign(LENT_TEXT);
      use(text);
    }
    return 1;
  });
  stage.lend = (use) => {
    stage.lending = use;
    lenderCtl.SetValue(lenderCtl.GetValue() === 4 ? 5 : 4);
    if (stage.lending) cannot("the lender's text", "its SetValue did not raise its event");
    stage.lending = null;
  };
  // the layout's named handlers are heard only in their rounds
  for (const s of sites) s.window.AddEvent(s.id, "");
  return sites;
}

function armRound(round) {
  const {window, parent, id} = round.site;
  window.RemoveEvent(id);
  parent.RemoveEvent(id);
  k.SConnect(window, id, null, (e) => firstHandler(round, e));
  if (round.roads.includes(ROAD.second)) {
    k.SConnect(window, id, null, (e) => {
      readLater(ROAD.second, e);
      return 0;
    });
  }
  if (round.roads.includes(ROAD.byName)) window.AddEvent(id, "sweepFieldByName");
  else if (!round.roads.includes(ROAD.byAttribute)) window.AddEvent(id, "");  // it would handle the event
  if (round.roads.includes(ROAD.parent)) {
    k.SConnect(parent, id, null, (e) => {
      readLater(ROAD.parent, e);
      return 0;
    });
  }
}
function disarmRound(round) {
  const {window, parent, id} = round.site;
  window.RemoveEvent(id);
  parent.RemoveEvent(id);
  window.AddEvent(id, "");
}

// The first handler: the round's event takes a fresh object, which is let go before the handler
// returns; a later raise of the same id is none of the round's.
function firstHandler(round, e) {
  if (fieldRound !== round) return 0;
  if (!round.armed) {
    round.live = false;
    return 0;
  }
  if (round.site.matches && !round.site.matches(e)) return 0;
  round.armed = false;
  round.live = true;
  setFresh(round, k["to" + round.site.cls](e));
  std.gc();
  return 0;
}
function setFresh(round, ev) {
  const tag = "(" + round.what + "; set by the first slot)";
  const field = fieldAccess(ev, round.field);
  countOnce("setters", field.proto, round.field);
  const set = (v) => invoke({name: round.field, fn: field.set, self: ev, label: round.site.cls + ".set " + round.field},
                            [v], tag);
  const get = () => invoke({name: round.field, fn: field.get, self: ev, label: round.site.cls + ".get " + round.field},
                           [], tag).value;
  if (round.way.lent === "live") {
    round.want = LENT_TEXT;
    set(round.lent);
    return;
  }
  if (round.way.lent === "gone") {
    // refused: the field keeps the raiser's own text
    const own = get();
    round.want = own ? String(FIELD_SIGNS.IStringA.sign(own)) : "a text";
    const r = set(round.lent);
    const answer = r.ok ? "taken" : r.error.name + ": " + r.error.message;
    if (answer !== GONE) wrongAnswer(round.what + ", the set", answer, GONE);
    return;
  }
  if (round.cls === "IEvtArgs") {
    let held = get();
    round.want = held && typeof held === "object" ? String(FIELD_SIGNS.IEvtArgs.sign(held)) : "an event";
    set(0);
    set(held);
    held = null;
    return;
  }
  let parts = FRESH[round.cls].make();
  if (!must(parts.obj, "a fresh " + round.cls)) return;
  named(parts.obj, "fresh " + round.cls);
  round.want = String(FIELD_SIGNS[round.cls].sign(parts.obj));
  set(parts.obj);
  round.way.free(parts);
  parts = null;
}

// A later handler: in the rounds that name its road, it reads the field of the round's event.
function readLater(road, e) {
  const round = fieldRound;
  if (!round || !round.live || !round.roads.includes(road) || e.GetID() !== round.site.id) return;
  round.heard.add(road);
  const tag = "(" + round.what + "; read by " + road + ")";
  const ev = k["to" + round.site.cls](e);
  const field = fieldAccess(ev, round.field);
  countOnce("getters", field.proto, round.field);
  const r = invoke({name: round.field, fn: field.get, self: ev, label: round.site.cls + ".get " + round.field}, [],
                   tag);
  let answer = r.ok ? describe(r.value) : r.error.name + ": " + r.error.message;
  if (r.ok && r.value !== null && typeof r.value === "object") {
    const label = "the " + round.cls + " read";
    callReaders(r.value, label, tag);
    const s = invoke({name: "sign", fn: FIELD_SIGNS[round.cls].sign, self: null,
                      label: label + ", " + FIELD_SIGNS[round.cls].what}, [r.value], tag);
    answer = s.ok ? String(s.value) : s.error.name + ": " + s.error.message;
  }
  if (answer !== round.want) wrongAnswer(round.what + ", read by " + road, answer, round.want);
  // what reads the field next (the handlers after this one, the raiser) makes no call of the script's
  note("// " + road + " has read it; next the handlers after it, then the raiser (" + round.what + ")");
}
// Calls what reads an object without changing it: getters, members named as readers, texts' readers.
function callReaders(obj, label, tag) {
  if (!readersOf(obj, label)) return;
  for (const p of chainOf(obj, false)) {
    for (const r of readerCache.get(p) || []) {
      if (!r.getter && !READER.test(r.name) && !TEXT_READERS.includes(r.name)) continue;
      if (CHANGING_READERS.includes(r.name)) continue;
      countOnce("methods", p, r.name);
      invoke({name: r.name, fn: r.fn, self: obj, label: label + (r.getter ? ".get " : ".") + r.name},
             r.getter ? [] : r.args, tag);
    }
  }
}

// One round: the site's event, raised one way, whose first handler sets `field` to a fresh object of
// `cls` and lets it go `way`, read by the handlers of `roads` and then by the raiser.
function eventFieldRound(site, field, cls, way, raise, roads) {
  const took = cls === "IEvtArgs" || way.lent ? way.name : "a fresh " + cls + ", freed: " + way.name;
  const what = site.cls + " of the " + site.name + " (" + raise.name + "): " + field + " took " + took + "; then " +
               roads.join(", ");
  if (!cfg.only.test(what)) return;
  note("// " + what);
  stats.objects++;
  const round = {site, field, cls, way, roads, what, armed: true, live: false, heard: new Set(), want: undefined,
                 lent: null};
  armRound(round);
  // a text lent for an event that has ended is gone before the raise
  if (way.lent === "gone") stage.lend((text) => { round.lent = text; });
  fieldRound = round;
  try {
    const raiseIt = () => invoke({name: raise.name, fn: raise.run, self: null, label: "the " + site.name + ": " +
                                  raise.name}, [], "(" + what + "; raised)");
    if (way.lent === "live") {
      stage.lend((text) => {
        round.lent = text;
        raiseIt();
      });
    } else {
      raiseIt();
    }
    if (raise.waits) sliceUntil(() => !round.armed, "the " + site.cls + " of the " + site.name);
  } finally {
    round.live = false;
    fieldRound = null;
  }
  disarmRound(round);
  if (round.armed) {
    cannot("the " + site.cls + " of the " + site.name, raise.name + " did not raise it");
    return;
  }
  for (const road of roads) {
    if (!round.heard.has(road)) wrongAnswer(what + ", read by " + road, "nothing (it never ran)", round.want);
  }
  if (site.shown) {
    const s = site.shown;
    const r = invoke(s, s.args, "(" + what + "; read by the raiser, " + s.what + ")");
    const answer = r.ok ? String(r.value) : r.error.name + ": " + r.error.message;
    if (answer !== round.want) wrongAnswer(what + ", read by the raiser (" + s.what + ")", answer, round.want);
  }
  std.gc();
}

function sweepEventFields() {
  // the readers of each class a field takes, asked once on a live object, outside any delivery
  for (const cls of ["IStringA", "IAnimation", "IWindow"]) {
    let parts = FRESH[cls].make();
    readersOf(named(parts.obj, "a fresh " + cls), "a fresh " + cls);
    FRESH[cls].ways[0].free(parts);
    parts = null;
  }
  FRESH.IEvtArgs.deliver((e) => readersOf(e, "an event"));
  const sites = makeStage();
  for (const site of sites) {
    for (const [field, cls] of site.fields) {
      const ways = cls === "IEvtArgs" ? EVENT_FIELD_WAYS : FRESH[cls].ways.filter((w) => !w.keeps);
      if (cls === "IStringA") ways.push(...TEXT_FIELD_WAYS);
      for (const way of ways) {
        for (const raise of site.raises) {
          for (const roads of ROAD_SETS) eventFieldRound(site, field, cls, way, raise, roads);
        }
      }
    }
  }
  stage.hook.UninstallHook(stage.host);
  stage.host.DestroyWindow();
  freeStandIns();
  std.gc();
  slice(0);
}

function sweepFamily(family) {
  if (family === "Holders") {
    sweepHolders();
    return;
  }
  if (family === "EventFields") {
    sweepEventFields();
    return;
  }
  const last = [];
  if (family === "Events") sweepEvents();
  if (family === "Layouts") {
    sweepLayouts();
    return;
  }
  for (const n of namespaces()) if (n.family === family) sweepNamespace(n);
  for (const s of seeds) {
    if (s.family !== family) continue;
    for (const p of chainOf(s.obj, family === "Engine")) {
      if (owner.get(p) === s) queue.push({proto: p, obj: s.obj, label: s.label});
    }
  }
  const swept = [];
  while (queue.length) {
    const q = queue.shift();
    swept.push(q);
    sweepProto(q.proto, q.obj, q.label, family, last);
  }
  // the same prototypes on objects in other states
  for (const s of seeds) {
    if (s.family !== family || !s.again) continue;
    for (const p of chainOf(s.obj, false)) {
      sweptProtos.delete(p);
      sweepProto(p, s.obj, s.label, family, last);
    }
  }
  // the calls that end things, in LAST's order
  last.sort((a, b) => LAST.indexOf(a.name) - LAST.indexOf(b.name));
  for (const t of last) {
    countOnce("methods", t.proto, t.name);
    sweepCallable(specialTarget(t), family);
  }
  note("slice at the end");
  if (family === "Engine") return;
  slice(0);
  // Everything again on what is left: released objects, destroyed windows, ended animators and
  // connections, a quit application. Their wrappers must refuse or the natives cope.
  note("// the world has ended: the same prototypes again");
  std.gc();
  const again = [];
  for (const q of swept) {
    sweptProtos.delete(q.proto);
    sweepProto(q.proto, q.obj, q.label + " (ended)", family, again);
  }
  for (const t of again) sweepCallable(specialTarget(t), family);
  slice(0);
}

// ---- main -------------------------------------------------------------------------------------------------
globalThis.main = function (hInstance, workDir, args) {
  W = workDir;
  const started = Date.now();
  if (!FAMILIES.includes(cfg.family)) throw new Error("sweep: no family " + cfg.family);
  note("// sweep of family " + cfg.family + (skipped.length ? ", open faults skipped: " +
       skipped.map((f) => f.id).join(" ") : ""));
  collectEngineProtos();
  note("// building the world");
  buildKuvo();
  buildWebSocket();
  buildEngine();
  claimSeeds();
  stats.objects = seeds.filter((s) => s.family === cfg.family).length;
  note("// sweeping");
  sweepFamily(cfg.family);
  std.gc();
  const secs = ((Date.now() - started) / 1000).toFixed(1);
  // the counts the driver holds against the family's floors
  std.out.puts("sweep: counts " + JSON.stringify({
    objects: stats.objects, prototypes: stats.protos, functions: stats.functions, constructors: stats.ctors,
    methods: stats.methods, setters: stats.setters, getters: stats.getters, readers: stats.readers,
    attributes: stats.attributes,
    calls: stats.calls, reinstalled: stats.reinstalled}) + "\n");
  std.out.puts("sweep: done " + cfg.family + ": " + stats.objects + " objects (of " + seeds.length + " in the world), " + stats.protos + " prototypes, " +
               stats.functions + " functions, " + stats.ctors + " constructors, " + stats.methods + " methods, " +
               stats.setters + " setters, " + stats.getters + " getters, " +
               (stats.attributes ? stats.attributes + " layout attributes of tags, " : "") +
               (stats.readers ? stats.readers + " readers of holders, " : "") + stats.calls + " calls (" +
               stats.refused + " refused, " + stats.other + " other errors, " + stats.skippedCalls +
               " skipped; resources re-installed " + stats.reinstalled + " times) in " + secs + " s\n");
  for (const [text, n] of [...otherErrors].sort((a, b) => b[1] - a[1]).slice(0, 8)) {
    std.out.puts("  " + n + " x " + text + "\n");
  }
  std.out.flush();
  logFile.close();
  return 0;
};
