// Random hostile calls over the whole script surface of "kuvo4" (and of the native modules named in
// KUVO_FUZZ_MODULES), run as a start script by the real launcher.
//
// The surface is found at run time: the module namespaces, the prototypes of exported classes and
// of every object that a call, an accessor or a callback hands back, with their methods and
// accessors. Each step is one line of JavaScript that is first appended to the trace file (flushed)
// and then evaluated, so a crash leaves the trace as a straight-line reproducer; tests/fuzz/fuzz.py
// turns it into one and shrinks it.
//
// Lines refer to values through globals: `v[i]` the value pool, `P[i]` discovered prototypes, `M`
// the extra modules, `W` the working folder, `k`, `os`, `std` the modules. The driver puts a few
// files into the working folder for texts to name: x.png, png/x.png, main.xml, layout/main, layout/dlg,
// layout/fields, animator/short, animator/loop, anim/fade, anim/twice, res.zip.
//
// Settings (environment): KUVO_FUZZ_SEED, KUVO_FUZZ_STEPS, KUVO_FUZZ_TRACE (file),
// KUVO_FUZZ_SKIP (families of KNOWN_FAULTS left out: "all", "none" or a comma list of ids),
// KUVO_FUZZ_MODULES (comma list),
// KUVO_FUZZ_STATS=1 (a summary of errors and prototypes on standard output).
import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";

const env = (name, dflt) => {
  const s = std.getenv(name);
  return s === undefined || s === "" ? dflt : s;
};
const cfg = {
  seed: Number(env("KUVO_FUZZ_SEED", "1")) >>> 0,
  steps: Number(env("KUVO_FUZZ_STEPS", "500")),
  trace: env("KUVO_FUZZ_TRACE", "trace.js"),
  skip: env("KUVO_FUZZ_SKIP", "none"),
  modules: env("KUVO_FUZZ_MODULES", "").split(",").filter((s) => s !== ""),
};

// ---- calls never made ---------------------------------------------------------------------------
// They end or stall the process by design, so they would only hide the faults behind them. `proto`:
// the rule holds only on a prototype that also has a member of that name.
const DENY = [
  {name: "ShellExecute", why: "starts a program"},
  {name: "Fork", why: "starts this program again"},
  {name: "RunAsAdmin", why: "starts this program again and may wait for it"},
  {name: "Run", proto: "Quit", why: "runs the message loop until Quit: done only in timed slices"},
  {name: "DoModal", why: "a modal loop that ends only on user input"},
  {name: "TrackPopupMenu", why: "a menu loop that ends only on user input"},
  {name: "TrackPopupMenuEx", why: "a menu loop that ends only on user input"},
];

// ---- known faults ---------------------------------------------------------------------------------
// Families of faults that are known and not yet fixed. With KUVO_FUZZ_SKIP=all (the CI run) calls
// of these families are not made, so the CI run stays green while they are open. Remove an entry
// once its fault is fixed; an empty list means the CI run covers everything.
// `call(c)` judges a planned call c = {kind, name, entry (its prototype), thisTag, args: [{expr,
// tag}]}, tags as in the pool ("addr": a BigInt that a call handed out); `value(src)` a new value's
// source text.
// Entries without `call` and `value` name a family that a generator leaves out itself (skipping(id)).
const KNOWN_FAULTS = [];

const skippedFaults = KNOWN_FAULTS.filter((f) => cfg.skip === "all" || cfg.skip.split(",").includes(f.id));

// ---- random numbers -----------------------------------------------------------------------------
// xorshift32: shifts and xors only, so the generator itself exercises nothing of the engine.
let rngState = (cfg.seed ^ 0x9e3779b9) >>> 0 || 1;
function rand() {
  rngState ^= rngState << 13;
  rngState ^= rngState >>> 17;
  rngState ^= rngState << 5;
  rngState >>>= 0;
  return rngState / 4294967296;
}
const randInt = (n) => Math.floor(rand() * n);
const pick = (arr) => arr[randInt(arr.length)];
const chance = (p) => rand() < p;
function weighted(table) {
  let total = 0;
  for (const [w] of table) total += w;
  let r = rand() * total;
  for (const [w, what] of table) {
    if ((r -= w) < 0) return what;
  }
  return table[table.length - 1][1];
}

// ---- the trace ----------------------------------------------------------------------------------
const traceFile = std.open(cfg.trace, "w");
if (!traceFile) throw new Error("fuzz: cannot open the trace " + cfg.trace);
function traceWrite(text) {
  traceFile.puts(text + "\n");
  traceFile.flush();
}

// Appends a line to the trace, then runs it (strict, global scope). Returns {ok, value, error}.
const indirectEval = eval;
function exec(line) {
  traceWrite(line);
  try {
    return {ok: true, value: indirectEval('"use strict";' + line)};
  } catch (e) {
    return {ok: false, error: e};
  }
}

// ---- the pool -------------------------------------------------------------------------------------
globalThis.k = k;
globalThis.os = os;
globalThis.std = std;
globalThis.v = [];
globalThis.P = [];
globalThis.M = {};

const POOL_MAX = 400;
// Per slot: how it may be used. tag: "number", "bigint", "addr" (a BigInt that a call handed out),
// "string", "object", "function", "other"; native: an object of a discovered prototype; usable: may
// be an argument (strings naming places outside the working folder may not). The slots of each kind
// are kept in buckets, so picking an argument does not scan the pool.
const meta = [];
const buckets = new Map();  // kind -> [slot]
const captureSlots = [];  // slots that callbacks write their arguments into

function bucket(kind) {
  let b = buckets.get(kind);
  if (!b) buckets.set(kind, (b = []));
  return b;
}
// A native object is also in the bucket of its prototype ("P3"), so calls can pick a class first.
function kindsOf(m) {
  return !m.usable ? [] : m.native ? [m.tag, "native", "P" + m.native] : [m.tag];
}
function setMeta(i, m) {
  if (meta[i]) {
    for (const kind of kindsOf(meta[i])) {
      const b = bucket(kind);
      b.splice(b.indexOf(i), 1);
    }
  }
  meta[i] = m;
  for (const kind of kindsOf(m)) bucket(kind).push(i);
}
// Usable slots of one kind (the bucket itself: do not change it).
function slotsOf(kind) {
  return bucket(kind);
}

function slotExpr(i) {
  return "v[" + i + "]";
}
function newSlot() {
  if (v.length < POOL_MAX) {
    v.push(undefined);
    setMeta(v.length - 1, {tag: "other", usable: false});
    return v.length - 1;
  }
  // Overwrite: drops the old value (its finalizer may run at the next collection).
  let i;
  do {
    i = randInt(v.length);
  } while (captureSlots.includes(i));
  return i;
}

function tagOf(x, fromCall) {
  switch (typeof x) {
    case "number":
      return "number";
    case "bigint":
      return fromCall ? "addr" : "bigint";
    case "string":
      return "string";
    case "function":
      return "function";
    case "object":
      return x === null ? "other" : "object";
    default:
      return "other";
  }
}

// Texts from calls that name places outside the working folder are never passed on as arguments:
// the fuzzer writes files only inside its own temporary folder.
function usableText(s) {
  return !(s.startsWith("/") || s.startsWith("~") || s.includes("..") || /^[A-Za-z]:/.test(s));
}

// `label`: where the value came from, to name the prototypes found on it.
function noteSlot(i, fromCall, label) {
  const x = v[i];
  const tag = tagOf(x, fromCall);
  let usable = true;
  if (tag === "string") usable = usableText(x) || (W !== "" && x.startsWith(W) && !x.includes(".."));
  if (tag === "object" || tag === "function") discover(i, label);
  const entry = tag === "object" ? protoIndex.get(Object.getPrototypeOf(x)) : undefined;
  // `native`: the index of the object's prototype, plus 1 (0: not a native object)
  setMeta(i, {tag, usable, native: entry ? entry.index + 1 : 0, seen: x});
}

// Defines a new value from source text; `addr`: a BigInt that may be an address handed out.
function define(src, addr) {
  const i = newSlot();
  const r = exec(slotExpr(i) + " = " + src + ";");
  if (r.ok) noteSlot(i, !!addr);
  return i;
}

// ---- surface discovery ----------------------------------------------------------------------------
// Prototypes that belong to the engine, not to a native module.
const builtinProtos = new Set();
(function collectBuiltins() {
  const seen = new Set();
  const add = (o) => {
    while (o && (typeof o === "object" || typeof o === "function") && !seen.has(o)) {
      seen.add(o);
      builtinProtos.add(o);
      o = Object.getPrototypeOf(o);
    }
  };
  for (const name of Object.getOwnPropertyNames(globalThis)) {
    let g;
    try {
      g = globalThis[name];
    } catch (e) {
      continue;
    }
    if (typeof g === "function" && g.prototype) add(g.prototype);
    if (typeof g === "function") add(g);
  }
  add(Object.getPrototypeOf(function* () {}));
  add(Object.getPrototypeOf(async function () {}));
  add(Object.getPrototypeOf([][Symbol.iterator]()));
  add(Object.getPrototypeOf(new Map()[Symbol.iterator]()));
  add(Object.getPrototypeOf(""[Symbol.iterator]()));
  add(Object.getPrototypeOf(Object.getPrototypeOf(new Uint8Array(0))));
  add(Object.getPrototypeOf(std.out));  // FILE of module "std": the engine's, not the system's
})();

const protos = [];  // {index, name, methods: [name], getters: [name], setters: [name], members: Set}
const protoIndex = new Map();  // prototype object -> entry
const surface = {functions: [], ctors: [], constants: []};  // {expr, name, length}; constants: exprs

function memberExpr(base, name) {
  return /^[A-Za-z_$][\w$]*$/.test(name) ? base + "." + name : base + "[" + JSON.stringify(name) + "]";
}

function addProto(obj, expr, name) {
  let p = obj;
  let e = expr;
  while (p && !builtinProtos.has(p) && !protoIndex.has(p)) {
    const index = P.length;
    const r = exec("P[" + index + "] = " + e + ";");
    if (!r.ok || r.value !== p) return;
    const entry = {index, name, methods: [], getters: [], setters: [], members: new Set()};
    for (const key of Object.getOwnPropertyNames(p)) {
      if (key === "constructor") continue;
      const d = Object.getOwnPropertyDescriptor(p, key);
      entry.members.add(key);
      if (d.get) entry.getters.push(key);
      if (d.set) entry.setters.push(key);
      if (typeof d.value === "function") entry.methods.push(key);
    }
    protos.push(entry);
    protoIndex.set(p, entry);
    e = "Object.getPrototypeOf(P[" + index + "])";
    name = name + "^";
    p = Object.getPrototypeOf(p);
  }
}

// Records the prototypes of a value that a call or a callback handed over, and the native objects
// that a plain object or array result carries (one level down).
function discover(i, label) {
  const x = v[i];
  if (x === null || (typeof x !== "object" && typeof x !== "function")) return;
  const proto = Object.getPrototypeOf(x);
  if (proto && !builtinProtos.has(proto) && !protoIndex.has(proto)) {
    addProto(proto, "Object.getPrototypeOf(" + slotExpr(i) + ")", label || "of " + slotExpr(i));
  }
}

function discoverInside(i) {
  const x = v[i];
  if (x === null || typeof x !== "object" || !(Array.isArray(x) || Object.getPrototypeOf(x) === Object.prototype)) {
    return;
  }
  let n = 0;
  for (const key of Object.keys(x)) {
    if (n++ >= 8) break;
    const y = x[key];
    if (y !== null && typeof y === "object" && !builtinProtos.has(Object.getPrototypeOf(y))) {
      const j = newSlot();
      if (exec(slotExpr(j) + " = " + memberExpr(slotExpr(i), key) + ";").ok) noteSlot(j, true);
    }
  }
}

function addNamespace(ns, expr) {
  for (const name of Object.keys(ns).sort()) {
    const x = ns[name];
    const e = memberExpr(expr, name);
    if (typeof x === "function") {
      if (x.prototype && typeof x.prototype === "object") {
        surface.ctors.push({expr: e, name, length: x.length});
        addProto(x.prototype, e + ".prototype", name);
      } else {
        surface.functions.push({expr: e, name, length: x.length});
      }
    } else if (typeof x === "number" || typeof x === "bigint") {
      surface.constants.push(e);
    } else if (x && typeof x === "object") {
      addNamespace(x, e);
    }
  }
}

// ---- values -------------------------------------------------------------------------------------
let W = "";  // the working folder: the only place where files are written

const NUMBERS = ["0", "-0", "1", "-1", "2", "7", "16", "255", "256", "1024", "4096", "65535", "65536", "2147483647",
                 "-2147483648", "4294967295", "4294967296", "2 ** 32 + 5", "2 ** 53", "-(2 ** 53)", "2 ** 63",
                 "1e308", "0.5", "-3.7", "NaN", "Infinity", "-Infinity", "Number.MIN_VALUE"];
const BIGINTS = ["0n", "1n", "-1n", "4096n", "0xdeadbeefn", "0x7f0000001000n", "0x7fffffffffffn", "2n ** 63n",
                 "-(2n ** 63n)", "2n ** 64n - 1n", "2n ** 64n", "2n ** 100n"];
const STRINGS = ['""', '"a"', '"0"', '"-1"', '"12abc"', '"true"', '"\\u0000"', '"a\\u0000b"', '"\\ud800"',
                 '"a\\udc00b\\ud800"', '"\\ud83d\\ude00"', '"\\u00e9\\u6f22\\u5b57"', '"%s%s%n%x"', '"layout:main"',
                 '"1,2,3,4"', '"#ff00ff80"', '"rel/file.txt"', '"sub\\\\dir"', '"x.png"', '"png"', '"utf-8"',
                 '"http://127.0.0.1:9/x"', '"https://127.0.0.1:9/"', '"<a b=\\"1\\"><c>t</c></a>"', '"<a><b"',
                 '"a".repeat(1025)', '"\\u00e9".repeat(70000)', '"A".repeat(1 << 18)', '"B".repeat(1 << 20)',
                 'W', 'W + "/out.bin"', 'W + "/sub/dir"', 'W + "/main.xml"', 'W + "/x.png"', '"res.zip"',
                 'W + "/res.zip"', '"main"', '"layout"'];
const OTHERS = ["undefined", "null", "true", "false", "Symbol(\"s\")", "Symbol.iterator", "[]", "[1, \"a\", null]",
                "[[1, 2], [3, 4]]", "Array(100000).fill(7)", "{}", "{ x: 1, y: 2, cx: 3, cy: 4 }",
                "{ left: 0, top: 0, right: 10, bottom: 10 }", "{ length: 2 ** 32 + 5, 0: 1 }",
                "{ get length() { throw new Error(\"length\"); } }", "new Uint8Array(0)", "new Uint8Array(16)",
                "new Uint8Array(new ArrayBuffer(16), 8, 4)", "new Int32Array([1, -1, 7])", "new Float64Array(9)",
                "new Float32Array(9).fill(1.5)", "new Uint16Array(65536)", "new ArrayBuffer(0)",
                "new ArrayBuffer(4096)", "new DataView(new ArrayBuffer(8))", "new Date(0)", "/x/g",
                "Promise.resolve(1)", "new Error(\"e\")", "new Proxy({}, { get() { throw new Error(\"proxy\"); } })",
                "new Proxy([1, 2], {})", "new Map([[1, 2]])", "std.tmpfile()", "globalThis",
                "typeof BigFloat === \"function\" ? BigFloat(\"1.5\") : 1.5",
                "typeof BigDecimal === \"function\" ? BigDecimal(\"0.1\") : 0.1",
                // closures over the locals of a suspended async function and of a generator, whose
                // frames only a cycle of their own and the closure reach; a call resumes the first
                "(() => { let f; (async () => { const b = {}; b.p = new Promise((r) => { b.r = r; }); " +
                    "f = (...a) => { b.r(a); return b; }; await b.p; })(); return f; })()",
                "(() => { function* g(b) { const x = b; b.f = (...a) => [x, a]; yield; } const b = {}; " +
                    "const it = g(b); b.it = it; it.next(); return b.f; })()"];

// Objects whose conversion runs script: throws, answers oddly, or drops and collects a value.
function hostileObject() {
  const j = randInt(Math.max(v.length, 1));
  return pick([
    '{ valueOf() { throw new Error("valueOf"); }, toString() { throw new Error("toString"); } }',
    '{ valueOf() { return 7; }, toString() { return "seven"; } }',
    '{ valueOf() { return 2n ** 64n; } }',
    '{ [Symbol.toPrimitive]() { return Symbol("p"); } }',
    "{ valueOf() { try { v[" + j + "].Release(); } catch (e) {} return 1; } }",
    "{ valueOf() { v[" + j + "] = undefined; std.gc(); return 1; } }",
    "{ toString() { try { v[" + j + "].Release(); } catch (e) {} return \"x\"; } }",
  ]);
}

// Callbacks: each has a fixed body written into the trace, so a replay runs the same code.
let callbackDepth = 0;
const CALLBACK_KINDS = [[3, "return"], [2, "throw"], [3, "capture"], [1, "release"], [1, "gc"], [2, "call"],
                        [1, "async"], [1, "native"]];
const NESTED_CALLBACK_KINDS = CALLBACK_KINDS.filter(([, kind]) => kind !== "call");
let nativeCallbacks;  // module functions that may serve as callbacks
function callbackSource() {
  const j = randInt(Math.max(v.length, 1));
  const kind = weighted(callbackDepth ? NESTED_CALLBACK_KINDS : CALLBACK_KINDS);
  switch (kind) {
    case "return":
      return "function (...a) { return v[" + j + "]; }";
    case "throw":
      return 'function () { throw new Error("callback"); }';
    case "capture": {
      if (captureSlots.length < 6) {
        const c = newSlot();
        captureSlots.push(c);
      }
      const c = pick(captureSlots);
      return "function (...a) { v[" + c + "] = a[" + randInt(3) + "]; return a.length; }";
    }
    case "release":
      return "function () { try { v[" + j + "].Release(); } catch (e) {} return 0; }";
    case "gc":
      return "function () { std.gc(); return true; }";
    case "call": {
      callbackDepth++;
      const c = planCall();
      callbackDepth--;
      return c ? "function () { try { " + c.expr + "; } catch (e) {} return 1; }" : "() => undefined";
    }
    case "async":
      return 'async function () { await 0; throw new Error("async callback"); }';
    default: {
      // a native function of the module as the callback
      if (!nativeCallbacks) {
        nativeCallbacks = surface.functions.filter((f) => !denied(f.name) && !knownFault({name: f.name, args: []}));
      }
      return nativeCallbacks.length ? pick(nativeCallbacks).expr : "() => 1";
    }
  }
}

const VALUE_KINDS = [
  [3, () => ({src: pick(NUMBERS), tag: "number"})],
  [2, () => ({src: surface.constants.length ? pick(surface.constants) : "0", tag: "number"})],
  [2, () => ({src: pick(BIGINTS), tag: "bigint"})],
  [3, () => ({src: pick(STRINGS), tag: "string"})],
  [3, () => ({src: pick(OTHERS), tag: "other"})],
  [3, () => ({src: hostileObject(), tag: "object"})],
  [3, () => ({src: callbackSource(), tag: "function"})],
  // an object of a native class's prototype that no constructor made
  [1, () => ({src: protos.length ? "Object.create(P[" + pick(protos).index + "])" : "{}", tag: "object"})],
  [2, () => {
    // near an address that the system handed out: may well be another one it handed out
    const a = slotsOf("addr");
    if (!a.length) return {src: pick(BIGINTS), tag: "bigint"};
    return {src: "v[" + pick(a) + "] + " + pick(["8n", "-8n", "1n", "4096n"]), tag: "addr"};
  }],
];

// A new value as {src, tag}, never one of a skipped known-fault family.
function newValue() {
  for (;;) {
    const val = weighted(VALUE_KINDS)();
    if (allowedValue(val.src)) return val;
  }
}

function allowedValue(src) {
  return !skippedFaults.some((f) => f.value && f.value(src));
}

function newCallback() {
  for (;;) {
    const src = callbackSource();
    if (allowedValue(src)) return src;
  }
}

// ---- calls ----------------------------------------------------------------------------------------
const ARG_KINDS = [[30, "number"], [8, "bigint"], [6, "addr"], [15, "string"], [22, "object"], [6, "function"],
                   [8, "other"], [5, "fresh"]];
function argFor() {
  const kind = weighted(ARG_KINDS);
  if (kind !== "fresh") {
    const cands = slotsOf(kind);
    if (cands.length) {
      const i = pick(cands);
      return {expr: slotExpr(i), tag: meta[i].tag};
    }
  }
  const val = newValue();
  return {expr: val.src, tag: val.tag};
}

// `length`: the function's declared argument count; 0 when it declares none (a count is guessed).
function argsFor(length) {
  const n = length > 0 ? weighted([[10, length], [2, Math.max(0, length - 1)], [2, length + 1], [1, 0],
                                   [1, 17 + randInt(4)]])
                       : weighted([[3, 0], [4, 1], [4, 2], [3, 3], [3, 4], [2, 5 + randInt(2)], [1, 17 + randInt(4)]]);
  const args = [];
  for (let i = 0; i < n; i++) args.push(argFor());
  return args;
}

function denied(name, entry) {
  return DENY.some((d) => d.name === name && (!d.proto || (entry && entry.members.has(d.proto))));
}

function knownFault(c) {
  return skippedFaults.some((f) => f.call && f.call(c));
}

// Slots that hold an object of a discovered prototype (checked again: callbacks change slots).
function objectSlots() {
  return slotsOf("native").filter((i) => v[i] !== null && typeof v[i] === "object");
}

// A slot holding a native object, its class picked first: objects of a class that calls hand out
// once (the application, the factory) are called as often as those made by the hundred.
function pickNativeObject() {
  const classes = protos.filter((e) => slotsOf("P" + (e.index + 1)).length > 0);
  for (let attempt = 0; attempt < 4 && classes.length; attempt++) {
    const i = pick(slotsOf("P" + (pick(classes).index + 1)));
    if (v[i] !== null && typeof v[i] === "object") return i;
  }
  return -1;
}

// Methods, getters and setters of a prototype chain, each as [name, owning entry].
const chainCache = new Map();
function chainMembers(proto) {
  let c = chainCache.get(proto);
  if (c) return c;
  c = {method: [], get: [], set: []};
  for (let p = proto; p && !builtinProtos.has(p); p = Object.getPrototypeOf(p)) {
    const e = protoIndex.get(p);
    if (!e) break;
    for (const name of e.methods) c.method.push([name, e]);
    for (const name of e.getters) c.get.push([name, e]);
    for (const name of e.setters) c.set.push([name, e]);
  }
  chainCache.set(proto, c);
  return c;
}

const CALL_KINDS = [[40, "method"], [10, "wrongThis"], [8, "get"], [6, "set"], [16, "function"], [10, "construct"],
                    [2, "constructNoNew"]];

// One call, as an expression, without running it; undefined when none could be made.
function planCall() {
  for (let attempt = 0; attempt < 8; attempt++) {
    const kind = weighted(CALL_KINDS);
    let c;
    if (kind === "method" || kind === "get" || kind === "set") {
      const i = pickNativeObject();
      if (i < 0) continue;
      const members = chainMembers(Object.getPrototypeOf(v[i]))[kind];
      if (!members.length) continue;
      // Release is one of dozens of members, but the one that ends lifetimes: made more often
      let [name, entry] = pick(members);
      if (kind === "method" && chance(0.1)) [name, entry] = members.find(([n]) => n === "Release") || [name, entry];
      if (kind === "method") {
        const fn = Object.getOwnPropertyDescriptor(P[entry.index], name).value;
        const args = argsFor(fn.length);
        c = {kind, name, entry, thisTag: "object", args,
             expr: memberExpr(slotExpr(i), name) + "(" + args.map((a) => a.expr).join(", ") + ")"};
      } else if (kind === "get") {
        c = {kind, name, entry, thisTag: "object", args: [], expr: memberExpr(slotExpr(i), name)};
      } else {
        // a callback member gets, now and then, a callback that ends or re-enters this object
        const a = /^(on|On)[A-Z]/.test(name) && chance(0.3)
                      ? {expr: selfCallback(i, [".Release()"], pick(["0", "1", "true"])), tag: "function"}
                      : argFor();
        c = {kind, name, entry, thisTag: "object", args: [a],
             expr: "(" + memberExpr(slotExpr(i), name) + " = " + a.expr + ")"};
      }
    } else if (kind === "wrongThis") {
      if (!protos.length) continue;
      const entry = pick(protos);
      const members = entry.methods.concat(entry.getters);
      if (!members.length) continue;
      const name = pick(members);
      const self = argFor();
      const pe = "P[" + entry.index + "]";
      if (entry.methods.includes(name)) {
        const fn = Object.getOwnPropertyDescriptor(P[entry.index], name).value;
        const args = argsFor(fn.length);
        c = {kind, name, entry, thisTag: self.tag, args,
             expr: memberExpr(pe, name) + ".call(" + [self.expr].concat(args.map((a) => a.expr)).join(", ") + ")"};
      } else {
        c = {kind, name, entry, thisTag: self.tag, args: [],
             expr: "Reflect.get(" + pe + ", " + JSON.stringify(name) + ", " + self.expr + ")"};
      }
    } else if (kind === "function") {
      if (!surface.functions.length) continue;
      const f = pick(surface.functions);
      const args = argsFor(f.length);
      c = {kind, name: f.name, args, expr: f.expr + "(" + args.map((a) => a.expr).join(", ") + ")"};
    } else {
      if (!surface.ctors.length) continue;
      const f = pick(surface.ctors);
      const args = argsFor(f.length);
      const list = args.map((a) => a.expr).join(", ");
      c = {kind, name: f.name, args, expr: (kind === "construct" ? "new " : "") + f.expr + "(" + list + ")"};
    }
    if (denied(c.name, c.entry) || knownFault(c)) continue;
    return c;
  }
  return undefined;
}

// ---- actions --------------------------------------------------------------------------------------
let calls = 0;
const errors = new Map();  // error text -> count, for the summary

function actCall() {
  const c = planCall();
  if (!c) return;
  calls++;
  const i = newSlot();
  const r = exec(slotExpr(i) + " = " + c.expr + ";");
  if (r.ok) {
    noteSlot(i, true, "from " + c.name);
    discoverInside(i);
  } else {
    const text = String(r.error && r.error.message !== undefined ? r.error.message : r.error).slice(0, 60);
    errors.set(text, (errors.get(text) || 0) + 1);
  }
}

// Runs the message loop for a short while, so timers, posted results and callbacks fire.
function actSlice() {
  const ms = weighted([[3, 0], [3, 1], [2, 5], [1, 20], [0.5, 50]]);
  exec(loopSlice("a", ms));
}
// Runs the loop for about `ms`; given `until` (an expression), until it holds, `ms` turns of a
// millisecond at most. The quit comes again until Run has returned, since a quit that a nested loop
// (one that a callback runs meanwhile) took ends that loop only.
function loopSlice(name, ms, until) {
  const due = until ? "if ((" + until + ") || ++t > " + ms + ") " : "";
  return "{ const " + name + " = k.GetApp(); let over = false, t = 0; const q = () => { if (over) return; " + due +
         name + ".Quit(0); os.setTimeout(q, 1); }; os.setTimeout(q, " + (until ? 1 : ms) + "); " + name +
         ".Run(0); over = true; }";
}

function actTimer() {
  const f = slotsOf("function");
  const cb = f.length && chance(0.6) ? slotExpr(pick(f)) : newCallback();
  exec("os.setTimeout(" + cb + ", " + pick([0, 1, 10]) + ");");
}

// A function of the pool as a promise reaction: native functions of the module get the value as
// their argument, beside the call planner, so the known-fault check looks at it here.
function actPromise() {
  const f = slotsOf("function");
  if (!f.length) return;
  const arg = argFor();
  if (knownFault({kind: "function", name: "", args: [arg]})) return;
  exec("Promise.resolve(" + arg.expr + ").then(" + slotExpr(pick(f)) + ");");
}

function actDrop() {
  if (!v.length) return;
  const i = randInt(v.length);
  exec(slotExpr(i) + " = undefined;");
  setMeta(i, {tag: "other", usable: true});
}

function actText() {
  const objs = objectSlots();
  if (objs.length) exec("String(" + slotExpr(pick(objs)) + ");");
}

// Callbacks store what they were given into capture slots: native objects found there join the
// surface.
function scanCaptures() {
  for (const c of captureSlots) {
    const x = v[c];
    if (x !== meta[c].seen) noteSlot(c, true, "callback argument");
  }
}

function actValue() {
  const val = newValue();
  define(val.src, val.tag === "addr");
}

// ---- hostile roads ------------------------------------------------------------------------------
// Three roads that random calls seldom take on their own: callbacks that end, release, let go of or
// re-enter the object they belong to; generated layouts with extreme and malformed values and deep
// nesting; input storms posted while a modal dialog or a popup menu runs its nested loop. Each
// builds its lines from the pool's slots, so what it makes joins the pool for the random calls.

const skipping = (id) => skippedFaults.some((f) => f.id === id);

const packPoint = (x, y) => ((y & 0xffff) << 16) | (x & 0xffff);
// A point mostly inside a host of the fixtures' size, now and then far outside it.
function randomPoint() {
  if (chance(0.1)) return pick([packPoint(-1, -1), packPoint(32767, 32767), 0x7fffffff, -1]);
  return packPoint(randInt(330), randInt(220));
}
const KEYS = [0x1B, 0x0D, 0x09, 0x25, 0x26, 0x27, 0x28, 0x23, 0x24, 0x20, 0x41, 0x2E, 0x08, 0x70, 0x12];
// One posted input message (or close, timer, command) for `target`, as a statement.
function inputStatement(target) {
  const [msg, wp, lp] = weighted([
    [6, () => [0x0201, 1, randomPoint()]],  // button down and up: clicks on whatever lies there
    [6, () => [0x0202, 0, randomPoint()]],
    [4, () => [0x0200, 0, randomPoint()]],
    [1, () => [0x0203, 1, randomPoint()]],
    [1, () => [pick([0x0204, 0x0205]), 2, randomPoint()]],
    [1, () => [0x020A, pick([120, -120, 0x7fff]) << 16, randomPoint()]],
    [5, () => [0x0100, pick(KEYS), 0]],
    [2, () => [0x0102, 0x41 + randInt(26), 0]],
    [1, () => [0x0101, pick(KEYS), 0]],
    [1, () => [0x0010, 0, 0]],
    [1, () => [0x0113, randInt(4), 0]],
    [1, () => [0x0111, pick([1, 2, 100, 101]), 0]],
    [1, () => [0x0400 + randInt(4), randInt(3), randInt(3)]],
  ])();
  const how = chance(0.85) ? "PostMessage" : "SendMessage";
  return "try { " + target + "." + how + "(" + msg + ", " + wp + ", " + lp + "); } catch (e) {}";
}
function stormStatements(targets, n) {
  const out = [];
  for (let i = 0; i < n; i++) {
    if (chance(0.1)) {
      const c = planCall();  // a random call in the middle of the storm
      if (c) out.push("try { " + c.expr + "; } catch (e) {}");
    } else {
      out.push(inputStatement(pick(targets)));
    }
  }
  return out.join(" ");
}

// Live hosts of the pool, as expressions; the fixed ones first.
function hostExprs() {
  const out = [];
  for (const name of ["fuzzHost", "lvHost"]) if (typeof globalThis[name] === "object") out.push(name);
  for (const i of objectSlots()) {
    if (typeof v[i].FindIChildByID === "function" && typeof v[i].PostMessage === "function") out.push(slotExpr(i));
  }
  return out;
}
function hostHwndExpr() {
  const hosts = hostExprs();
  return hosts.length && chance(0.8) ? "(" + pick(hosts) + ").GetHwnd()" : "0";
}

// -- callbacks that end their own object --

// An ender is a member call of the object (".DestroyWindow()") or a statement of its own.
const ending = (o, ender) => (ender.startsWith(".") ? o + ender : ender) + ";";

// What a callback does to the object in slot `i`: end it (`enders`), release it, let it go, run a
// nested loop, post it input, or call it again (re-entry).
function selfActions(i, enders) {
  const o = slotExpr(i);
  const actions = [];
  const n = 1 + randInt(3);
  for (let a = 0; a < n; a++) {
    actions.push(weighted([
      [5, () => ending(o, pick(enders))],
      [2, () => o + ".Release();"],
      [4, () => o + " = undefined; std.gc();"],
      [1, () => "{ const x = " + o + "; " + o + " = undefined; std.gc(); " + ending("x", pick(enders)) + " }"],
      [2, () => {
        // re-entry: any member of the object, with the callback's own arguments among the choices
        const members = callbackDepth < 2 && v[i] !== null && typeof v[i] === "object"
                            ? chainMembers(Object.getPrototypeOf(v[i])).method : [];
        if (!members.length) return ending(o, pick(enders));
        const [name] = pick(members);
        if (denied(name)) return "void 0;";
        const args = argsFor(randInt(4)).map((x) => x.expr);
        if (chance(0.5)) args.unshift("a[" + randInt(3) + "]");
        return memberExpr(o, name) + "(" + args.join(", ") + ");";
      }],
      [1, () => loopSlice("ap", pick([0, 1, 5]))],
      [1, () => stormStatements([o], 1 + randInt(3))],
      [1, () => "std.gc();"],
    ])());
  }
  return actions;
}
// The source of a callback on the object in slot `i`. Re-entry is cut at a small depth, and the
// callback acts on its first calls only: one that posts a message on every message would keep the
// loop from ever idling (timers, and the quit of a slice, wait for an idle loop).
function selfCallback(i, enders, answer) {
  callbackDepth++;
  const body = selfActions(i, enders).map((s) => "try { " + s + " } catch (e) {}").join(" ");
  callbackDepth--;
  return "(() => { let n = 0; return function (...a) { if (++n > 20 || (globalThis.D |= 0) > 2) return " + answer +
         "; D++; try { " + body + " } finally { D--; } return " + answer + "; }; })()";
}

const HOST_ENDERS = [".DestroyWindow()", ".SendMessage(0x0010, 0, 0)", ".PostMessage(0x0010, 0, 0)", ".ShowWindow(0)",
                     ".SetTimer(1, 20)", ".KillTimer(1)", ".FindIChildByID(1)?.Destroy?.()",
                     ".FindIChildByID(2)?.Destroy?.()", ".GetIRoot()?.Destroy?.()", ".onMsg = null", ".onEvt = null"];
const DIALOG_ENDERS = HOST_ENDERS.concat([".EndDialog(1)", ".EndDialog(-1)"]);
const ADAPTER_ENDERS = [".notifyDataSetChanged()", ".notifyDataSetInvalidated()", ".notifyItemDataChanged(0)",
                        ".notifyItemDataChanged(2)", ".onGetView = null"];
const ANIMATOR_ENDERS = [".Start(0)", ".GetIValueAnimator().end()", ".GetIValueAnimator().cancel()",
                         ".GetIValueAnimator().reverse()", ".GetIValueAnimator().pause()",
                         ".GetIValueAnimator().setCurrentPlayTime(5)", ".LoadAniamtor(\"animator:short\")",
                         ".CopyFrom(0)", ".onAnimationUpdate = null"];
// The host of a view, and its windows, end too.
const HOST_PART_ENDERS = (h) => [h + ".FindIChildByName(\"lv\")?.Destroy?.()",
                                 h + ".FindIChildByName(\"tv\")?.Destroy?.()", h + ".GetIRoot()?.Destroy?.()",
                                 h + ".SendMessage(0x0010, 0, 0)"];

// -- what a handler sets into an event's field --

// Events that carry an object in a field: the window of layout/fields that raises each and that
// window's parent there, what a handler sets into the field (`make`) and what a later handler calls
// on what it reads there.
const WINDOW_READS = ["GetName()", "GetID()", "IsVisible(1)", "GetWindowText()", "GetIParent()", "IsChecked()"];
const ANIMATION_READS = ["getDuration()", "getRepeatCount()", "hasEnded()", "getFillAfter()", "getStartTime()"];
const FIELD_EVENTS = [
  {event: "EVT_SPIN_VALUE2STRING", cast: "toEventSpinValue2String", field: "strValue", window: "spin",
   parent: "parent", make: "text", reads: ["c_str()", "GetLength()", "IsEmpty()", "Assign(\"r\")", "ToUpper()"]},
  {event: "EVT_ANIMATION_START", cast: "toEventSwndAnimationStart", field: "pAni", window: "played", parent: "parent",
   make: "animation", reads: ANIMATION_READS},
  {event: "EVT_ANIMATION_REPEAT", cast: "toEventSwndAnimationRepeat", field: "pAni", window: "played",
   parent: "parent", make: "animation", reads: ANIMATION_READS},
  {event: "EVT_ANIMATION_STOP", cast: "toEventSwndAnimationStop", field: "pAni", window: "played", parent: "parent",
   make: "animation", reads: ANIMATION_READS},
  {event: "EVT_RADIOGROUP_CHECK_CHANGED", cast: "toEventRadioGroupCheckChanged", field: "pChecked", window: "group",
   parent: "parent", make: "window", reads: WINDOW_READS},
  {event: "EVT_OFPANEL", cast: "toEventOfPanel", field: "pPanel", window: "lv", parent: "viewParent", make: "window",
   reads: WINDOW_READS},
  {event: "EVT_OFPANEL", cast: "toEventOfPanel", field: "pOrgEvt", window: "lv", parent: "viewParent", make: "event",
   reads: ["GetID()", "Sender()", "NameFrom()", "HandleCount()", "IsBubbleUp()"]},
];

// Statements that set a fresh object into the field `f` (an expression) and let it go: a text
// collected, an animation released, a window of a second host ended, a window destroyed, or the
// event the field held taken out and set back (or the event itself). A text may also be one an
// event lent, which a reader kept (fzLentText): live while that event runs further out or is this
// one, gone once its delivery has ended. `host`: the raising window's host.
function fieldSetter(fe, f, host) {
  switch (fe.make) {
    case "text":
      if (chance(0.35)) return f + " = globalThis.fzLentText ?? 0;";
      return "let s = new k.SStringA(" + pick(['"fz"', '""', '"t".repeat(300)']) + "); " + f + " = s; " +
             pick(["", "s = null;", "s = null; std.gc();", "s.Assign(\"u\"); s = null; std.gc();"]);
    case "animation":
      return "let an = k.GetApp().LoadAnimation(\"anim:" + pick(["fade", "twice"]) + "\"); " + f + " = an; " +
             pick(["", "an.Release();", "an.Release(); an = null; std.gc();", "an = null; std.gc();"]);
    case "window":
      if (chance(0.25)) {
        return host + ".GetIRoot().CreateChildrenFromXml('<button name=\"fzGone\"/>'); { let g = " + host +
               ".FindIChildByName(\"fzGone\"); " + f + " = g; g.Destroy(); g = null; } std.gc();";
      }
      return "let o = new k.JsHostWnd(\"layout:dlg\"); o.Create(0, 0, 0, 0, 0); " + f + " = o.FindIChildByID(" +
             pick([1, 2, 3, 10]) + "); " +
             pick(["", "o.DestroyWindow();", "o.SendMessage(0x0010, 0, 0);", "o.PostMessage(0x0010, 0, 0);"]) +
             pick([" o = null; std.gc();", ""]);
    default:
      // the event itself goes in too: it lasts as long as itself
      if (chance(0.2)) return f + " = e;";
      return "const o = " + f + "; " + f + " = 0; " + pick(["", "std.gc(); "]) + f + " = o;";
  }
}

// A handler of the event `fe` for any road: it runs `actions`, each on its own (a failed one does not
// stop the next), then gives `answer` (handled, unhandled, or a throw: the only way a named handler
// leaves the event unhandled). It acts on its first calls only.
function fieldHandler(fe, actions, answer) {
  return "(() => { let n = 0; return function (e) { if (e?.GetID?.() !== k." + fe.event + " || ++n > 20) " +
         "return false; const ev = k." + fe.cast + "(e); " +
         actions.map((s) => "try { " + s + " } catch (err) {}").join(" ") + " " + answer + "; }; })()";
}

// What a handler reads in the field: the members of what is there called, now and then kept in a
// capture slot (it joins the pool), and a text now and then kept for a later set (fzLentText).
function fieldReader(fe, f) {
  const calls = [];
  for (let n = 1 + randInt(3); n > 0; n--) calls.push("x." + pick(fe.reads) + ";");
  let keep = captureSlots.length && chance(0.3) ? slotExpr(pick(captureSlots)) + " = x; " : "";
  if (fe.make === "text" && chance(0.4)) keep += "globalThis.fzLentText = x; ";
  return "const x = " + f + "; if (x) { " + keep + calls.join(" ") + " }";
}

// Statements that make the event `fe` happen on the window `w` of the host `host` (the host of
// layout/fields when `fields`).
function fieldRaise(fe, host, w, fields) {
  const click = (x, y) => {
    const how = chance(0.8) ? "SendMessage" : "PostMessage";
    return host + "." + how + "(0x0201, 1, " + packPoint(x, y) + "); " + host + "." + how + "(0x0202, 0, " +
           packPoint(x, y) + ");";
  };
  switch (fe.window) {
    case "spin":
      return fields && chance(0.5) ? click(70, pick([5, 35]))
                                   : "k.QiISpinButtonCtrl(" + w + ").SetValue(" + randInt(11) + ");";
    case "group":
      return chance(0.5) ? "{ const r = " + host + ".FindIChildByName(\"r1\"); (r.IsChecked() ? " + host +
                               ".FindIChildByName(\"r2\") : r).SetCheck(1); }"
                         : "{ const y = " + host + ".FindIChildByName(\"r1\").IsChecked() ? 35 : 5; " +
                               host + ".SendMessage(0x0201, 1, (y << 16) | 205); " + host +
                               ".SendMessage(0x0202, 0, (y << 16) | 205); }";
    case "lv":
      return fields ? click(10 + randInt(180), 71 + randInt(28)) : click(10 + randInt(30), 71 + randInt(20));
    default:
      return "{ const an = k.GetApp().LoadAnimation(\"anim:" + pick(["fade", "twice"]) + "\"); " + w +
             ".StartAnimation(an); an.Release(); }";
  }
}

// The roads an event takes to script handlers, in the order it takes them: the raising window's
// slots, its named handler (a layout attribute or AddEvent), its parent's and the root's slots as it
// bubbles unhandled, the host's event hook and its onEvt.
const FIELD_ROADS = [[4, "slot"], [2, "named"], [2, "parent"], [1, "root"], [1, "hook"], [2, "onEvt"]];
const FIELD_ROAD_ORDER = FIELD_ROADS.map(([, road]) => road);
let fieldNames = 0;

// Scenes: an object with callbacks that end it, and what sets them off.
const SCENES = [
  // a host (or dialog) whose onMsg, onEvt, message hook, event hook or event slot ends it
  [4, () => {
    const dialog = chance(0.3);
    const h = define("new k." + (dialog ? "JsHostDialog" : "JsHostWnd") + "(" +
                     pick(['"layout:main"', '"layout:dlg"', '"none"']) + ")");
    const o = slotExpr(h);
    const enders = dialog ? DIALOG_ENDERS : HOST_ENDERS;
    exec(o + ".Create(" + hostHwndExpr() + ", 0, 0, 0, 0);");
    const hook = weighted([[3, "onMsg"], [2, "onEvt"], [1, "msgHook"], [1, "evtHook"], [2, "slot"]]);
    const cb = selfCallback(h, enders, pick(["1", "0", "true", "undefined", "a[1] === 0x0113"]));
    if (hook === "onMsg" || hook === "onEvt") {
      exec(o + "." + hook + " = " + cb + ";");
    } else if (hook === "slot") {
      exec("k.SConnect(" + o + ".FindIChildByID(" + pick([1, 2, 3]) + ") || " + o + ".GetIRoot(), " +
           pick(["k.EVT_CMD", "k.EVT_DESTROY", "k.EVT_MOUSE_CLICK", "k.EVT_KEYDOWN", "k.EVT_KILLFOCUS"]) +
           ", null, " + cb + ");");
    } else {
      const p = define("new k." + (hook === "msgHook" ? "MsgHandlerProxy" : "EvtHandlerProxy") + "()");
      exec(slotExpr(p) + ".InstallHook(" + o + ", {}, " + cb + ");");
    }
    if (chance(0.5)) exec(o + " = undefined; std.gc();");  // the window alone holds it now
    return [o];
  }],
  // a native window whose message hook ends it
  [1, () => {
    const w = define("k.CreateKuvoFactory().CreateNativeWnd()");
    const o = slotExpr(w);
    exec(o + ".CreateNative(\"w\", 0, 0, 0, 0, 10, 10, 0, 0, 0);");
    const p = define("new k.MsgHandlerProxy()");
    exec(slotExpr(p) + ".InstallHook(" + o + ", {}, " + selfCallback(w, [".DestroyWindow()", ".Release()",
         ".UnsubclassWindow(1)", ".SendMessage(0x0010, 0, 0)", slotExpr(p) + ".UninstallHook(" + o + ")"], "1") + ");");
    return [o];
  }],
  // an adapter whose callbacks take it off its view, end the view's host or call it again
  [3, () => {
    if (typeof globalThis.lvHost !== "object") return [];
    const kind = pick([["SLvAdapter", "lv", "IListView"], ["SMcLvAdapter", "mc", "IMcListView"],
                       ["STvAdapter", "tv", "ITreeView"]]);
    const a = define("new k." + kind[0] + "()");
    const view = define("k.Qi" + kind[2] + "(lvHost.FindIChildByName(\"" + kind[1] + "\"))");
    const enders = ADAPTER_ENDERS.concat([slotExpr(view) + ".SetAdapter(0)", slotExpr(view) + ".Release()"],
                                         HOST_PART_ENDERS("lvHost"));
    const callbacks = kind[0] === "STvAdapter" ? ["onGetView", "onGetItemViewType", "onInitByTemplate"]
                                               : ["onGetView", "onGetCount", "onGetItemViewType", "onInitByTemplate"];
    if (kind[0] === "STvAdapter") {
      exec("for (let i = 0; i < 6; i++) " + slotExpr(a) + ".InsertItem(i, k.STVI_ROOT, k.STVI_LAST);");
    } else {
      exec(slotExpr(a) + ".onGetCount = () => " + pick([0, 3, 50, 100000]) + ";");
    }
    for (const name of callbacks) {
      if (chance(0.6)) {
        exec(slotExpr(a) + "." + name + " = " + selfCallback(a, enders, pick(["1", "0", "undefined"])) + ";");
      }
    }
    exec(slotExpr(view) + ".SetAdapter(" + slotExpr(a) + ");");
    if (chance(0.5)) exec(slotExpr(a) + " = undefined; std.gc();");
    return ["lvHost"];
  }],
  // animators and groups whose reports end, restart or let go of them
  [2, () => {
    const a = define(pick(["new k.SValueAnimator()", "new k.SPropertyAnimator()", "new k.SAnimatorSet()"]));
    exec(slotExpr(a) + ".LoadAniamtor?.(\"animator:" + pick(["short", "loop", "none"]) + "\");");
    for (const name of ["onAnimationStart", "onAnimationEnd", "onAnimationRepeat", "onAnimationUpdate"]) {
      if (chance(0.5)) exec(slotExpr(a) + "." + name + " = " + selfCallback(a, ANIMATOR_ENDERS, "0") + ";");
    }
    if (chance(0.4)) {
      const g = define("new k.SAnimatorGroup()");
      exec(slotExpr(g) + ".AddAnimator(" + slotExpr(a) + ".GetIValueAnimator());");
      exec(slotExpr(g) + ".onAnimatorGroupEnd = " + selfCallback(g, [".Release()", ".RemoveAnimator(" + slotExpr(a) +
           ".GetIValueAnimator())", slotExpr(a) + ".Start(0)"], "0") + ";");
    }
    exec(slotExpr(a) + ".Start(0);");
    if (chance(0.5)) exec(slotExpr(a) + " = undefined; std.gc();");
    return [];
  }],
  // a WebSocket server and a client of it whose reports end the server, the connection or the
  // client, or let them go (with a module that has them)
  [1, () => {
    const name = cfg.modules.find((n) => M[n] && typeof M[n].WsServer === "function" &&
                                         typeof M[n].WebSocket === "function");
    if (!name) return [];
    const m = "M[" + JSON.stringify(name) + "]";
    const s = define("new " + m + ".WsServer()");
    const so = slotExpr(s);
    exec(so + ".onConnected = (conn) => true;");
    const serverEnders = [".quit()", "a[0]?.close?.()", "a[0]?.sendText?.(\"x\")", "a[0]?.Release?.()"];
    for (const name of ["onText", "onDisconnect", "onDataSent", "onConnError"]) {
      if (chance(0.6)) exec(so + "." + name + " = " + selfCallback(s, serverEnders, "0") + ";");
    }
    exec("globalThis.fzPort = " + so + ".start(\"\", 0);");
    const c = define("new " + m + ".WebSocket(\"ws://127.0.0.1:\" + fzPort + \"/\")");
    const clientEnders = [".sendText(\"y\")", ".sendBinary(new Uint8Array(3))", so + ".quit()"];
    for (const name of ["onConnected", "onText", "onClose", "onError", "onDataSent"]) {
      if (chance(0.6)) exec(slotExpr(c) + "." + name + " = " + selfCallback(c, clientEnders, "0") + ";");
    }
    if (chance(0.5)) exec(so + " = undefined; std.gc();");
    return [];
  }],
  // an event whose earlier handler sets a fresh object into one of its fields and lets it go, while
  // later handlers on the roads the event takes read the field and call what it holds, and some end
  // the window or its host
  [3, () => {
    const fe = pick(FIELD_EVENTS);
    // mostly a host of its own; the spin button and the list view of the global hosts now and then
    const global = weighted([[4, null], [1, fe.window === "spin" ? "fuzzHost" : fe.window === "lv" ? "lvHost" : null]]);
    let host;
    let w;
    let parent;
    if (global && typeof globalThis[global] === "object") {
      host = global;
      w = slotExpr(define(global + ".FindIChildByName(\"" + fe.window + "\")"));
      parent = slotExpr(define(global + ".GetIRoot()"));
    } else {
      host = slotExpr(define("new k.JsHostWnd(\"layout:fields\")"));
      exec(host + ".Create(" + hostHwndExpr() + ", 0, 0, 0, 0); { const a = new k.SLvAdapter(); " +
           "a.onGetCount = () => 3; a.onGetView = (i, item, tmpl) => { if (item.GetChildrenCount() === 0) " +
           "item.InitFromXml(tmpl); }; k.QiIListView(" + host + ".FindIChildByName(\"lv\")).SetAdapter(a); }");
      w = slotExpr(define(host + ".FindIChildByName(\"" + fe.window + "\")"));
      parent = slotExpr(define(host + ".FindIChildByName(\"" + fe.parent + "\")"));
    }
    const fields = host !== global;
    const f = "ev." + fe.field;
    // what a handler may end, or raise again inside the event
    const enders = [host + ".DestroyWindow();", host + ".SendMessage(0x0010, 0, 0);",
                    host + ".PostMessage(0x0010, 0, 0);", w + ".Destroy();", parent + ".Destroy();",
                    host + ".onEvt = null;", w + ".RemoveEvent(k." + fe.event + ");",
                    host + ".GetIRoot()?.Destroy?.();", fieldRaise(fe, host, w, fields)];
    const roads = [];
    for (let n = 2 + randInt(4); n > 0; n--) roads.push(weighted(FIELD_ROADS));
    roads.sort((a, b) => FIELD_ROAD_ORDER.indexOf(a) - FIELD_ROAD_ORDER.indexOf(b));
    let named = false;
    roads.forEach((road, i) => {
      const actions = [];
      if (i === 0 ? chance(0.85) : chance(0.2)) actions.push(fieldSetter(fe, f, host));
      if (i > 0 || chance(0.2)) actions.push(fieldReader(fe, f));
      if (chance(0.1)) actions.push(f + " = 0;");
      if (chance(0.15)) actions.push(pick(enders));
      if (chance(0.15)) actions.push("std.gc();");
      const answer = road === "named" && chance(0.6) ? "throw new Error(\"unhandled\")"
                                                      : "return " + pick(["false", "false", "false", "true"]);
      const cb = fieldHandler(fe, actions, answer);
      if (road === "slot") {
        exec("k.SConnect(" + w + ", k." + fe.event + ", null, " + cb + ");");
      } else if (road === "named") {
        if (named) return;
        named = true;
        if (fields && chance(0.5)) {
          exec("globalThis.fzFieldsNamed = " + cb + ";");  // the layout's attribute names it
        } else {
          const name = "fzFieldsNamed" + (fieldNames++ % 4);
          exec("globalThis." + name + " = " + cb + "; " + w + ".AddEvent(k." + fe.event + ", \"" + name + "\");");
        }
      } else if (road === "parent" || road === "root") {
        exec("k.SConnect(" + (road === "parent" ? parent : host + ".GetIRoot()") + ", k." + fe.event + ", null, " +
             cb + ");");
      } else if (road === "hook") {
        exec(slotExpr(define("new k.EvtHandlerProxy()")) + ".InstallHook(" + host + ", {}, " + cb + ");");
      } else {
        exec(host + ".onEvt = " + cb + ";");
      }
    });
    // The layout's attribute names whatever a scene before left in fzFieldsNamed: mostly silenced
    // here, so the event goes on up to the parents and the host.
    if (!named && fields && chance(0.8)) exec(w + ".AddEvent(k." + fe.event + ", \"\");");
    if (fe.make === "animation") {
      // the loop runs until the animation has stopped or its window has gone (a thousand turns at
      // most: a handler may have taken the animation off)
      exec("globalThis.fzFieldsOver = false; k.SConnect(" + w + ", k.EVT_ANIMATION_STOP, null, () => { " +
           "fzFieldsOver = true; return false; }); k.SConnect(" + w + ", k.EVT_DESTROY, null, () => { " +
           "fzFieldsOver = true; return false; });");
      exec(fieldRaise(fe, host, w, fields));
      exec(loopSlice("a", 1000, "fzFieldsOver"));
    } else {
      for (let n = 1 + randInt(2); n > 0; n--) exec(fieldRaise(fe, host, w, fields));
    }
    if (fields && chance(0.5)) exec(host + " = undefined; std.gc();");
    return [host];
  }],
];

function actSelfScene() {
  const targets = weighted(SCENES)();
  if (targets.length && chance(0.7)) exec(stormStatements(targets, 1 + randInt(6)));
  actSlice();
}

// -- destroyed windows --

// What a window may be made to keep, register or make (an animation, a timer, a slot...): calls on
// a destroyed window pick these more often than its other members.
const KEEPING_MEMBERS = ["SetAnimation", "StartAnimation", "SetTimer", "RegisterDragDrop", "AddEvent", "SetCapture",
                         "SetFocus", "InsertIChild", "CreateChildrenFromXml", "SetUserData", "SetToolTipText"];

// A window destroyed while the script holds it, handed things by calls of its own (the view
// animation as the first argument half the time), then let go of and collected before the loop runs.
function actDestroyedWindow() {
  if (typeof globalThis.lvHost !== "object") return;
  const w = newSlot();
  const made = exec(slotExpr(w) + " = (() => { lvHost.GetIRoot().CreateChildrenFromXml('<button name=\"gone\"/>'); " +
                    "const g = lvHost.FindIChildByName(\"gone\"); g.Destroy(); return g; })();");
  if (!made.ok) return;
  noteSlot(w, false, "a destroyed window");
  const members = chainMembers(Object.getPrototypeOf(v[w])).method;
  for (let n = 1 + randInt(3); n > 0 && members.length; n--) {
    const want = pick(KEEPING_MEMBERS);
    const [name, entry] = (chance(0.6) && members.find(([m]) => m === want)) || pick(members);
    const fn = Object.getOwnPropertyDescriptor(P[entry.index], name).value;
    const args = argsFor(fn.length);
    if (args.length && typeof globalThis.fzAnim === "object" && chance(0.5)) args[0] = {expr: "fzAnim", tag: "object"};
    if (denied(name, entry) || knownFault({kind: "method", name, entry, thisTag: "object", args})) continue;
    exec("try { " + memberExpr(slotExpr(w), name) + "(" + args.map((a) => a.expr).join(", ") + "); } catch (e) {}");
  }
  exec(slotExpr(w) + " = undefined; std.gc();");
  setMeta(w, {tag: "other", usable: true});
  actSlice();
}

// -- generated layouts --

const LAYOUT_TAGS = ["window", "button", "check", "radio", "text", "edit", "richedit", "listbox", "combobox",
                     "treectrl", "listview", "mclistview", "tileview", "treeview", "tabctrl", "page", "progress",
                     "img", "header", "hotkey", "spinButton", "dateTimePicker", "slider", "scrollbar", "caption",
                     "unknownTag", "window"];
// Positions and sizes: ordinary, relative, malformed, and (unless that family is skipped) the ends of
// the int range and beyond.
const PLAIN_POS = ["0,0,10,10", "10,10,-10,-10", "0,0,-0,-0", "5,5,5,5", "-5,-5,20,20", "0,0,100,100",
                   "100,100,0,0", "1,2", "", ",,,", "a,b,c,d", "1,2,3,4,5", "0x10,0,10,10", "1e3,0,10,10",
                   "-0,-0,-0,-0", " 1 , 2 , 3 , 4 ", "0,0,65535,65535", "-32768,-32768,32767,32767"];
const EXTREME_POS = ["-2147483648,-2147483648,2147483647,2147483647", "99999999999,0,10,10",
                     "2147483647,2147483647,-2147483648,-2147483648", "0,0,2147483647,2147483647",
                     "-2147483648,0,-1,5", "0,0,-2147483648,-2147483648"];
const PLAIN_NUMBERS = ["0", "1", "-1", "20", "100", "65535", "x", "", "1.5", "-0"];
const EXTREME_NUMBERS = ["2147483647", "-2147483648", "99999999999", "4294967296"];
const ATTR_TEXT = ["", "a", "&amp;&lt;&gt;", "\\u00e9\\u6f22", "%s%n", "a".repeat(300)];

function layoutValue(plain, extreme) {
  return !skipping("layout-extreme-geometry") && chance(0.15) ? pick(extreme) : pick(plain);
}
function layoutElement(depth, budget) {
  const tag = pick(LAYOUT_TAGS);
  let attrs = "";
  if (chance(0.7)) attrs += ' id="' + layoutValue(["1", "2", "3", "11", "0", "-1", "x"], EXTREME_NUMBERS) + '"';
  if (chance(0.5)) attrs += ' name="' + pick(["a", "b", "lv", "tv", "", "&amp;"]) + '"';
  if (chance(0.85)) attrs += ' pos="' + layoutValue(PLAIN_POS, EXTREME_POS) + '"';
  if (chance(0.3)) attrs += ' text="' + pick(ATTR_TEXT) + '"';
  for (const attr of ["visible", "enable", "checked"]) {
    if (chance(0.15)) attrs += " " + attr + '="' + pick(["0", "1", "2", "-1", "yes", ""]) + '"';
  }
  for (const attr of ["itemHeight", "itemWidth", "headerHeight", "tabWidth", "max", "min", "value", "colWidth"]) {
    if (chance(0.08)) attrs += " " + attr + '="' + layoutValue(PLAIN_NUMBERS, EXTREME_NUMBERS) + '"';
  }
  if (chance(0.1)) attrs += ' skin="' + pick(["none", "_builtin", ""]) + '"';
  if (chance(0.1)) attrs += ' on_command="' + pick(["fzHandler", "noSuchFunction", ""]) + '"';
  if (chance(0.05)) attrs += ' id="dup"';  // a duplicate attribute: malformed
  let inner = "";
  if (depth < 6 && budget.n > 0 && chance(0.6)) {
    const n = 1 + randInt(4);
    for (let i = 0; i < n && budget.n > 0; i++) {
      budget.n--;
      inner += layoutElement(depth + 1, budget);
    }
  }
  if (chance(0.1)) inner += pick(["<template><text pos=\"0,0,-0,-0\"/></template>", "<items><item>a</item></items>",
                                  "<![CDATA[x]]>", "<!-- c -->", "text"]);
  return "<" + tag + attrs + (inner ? ">" + inner + "</" + tag + ">" : "/>");
}
// A layout's root content, as a script expression: generated elements, now and then deeply nested
// (a run of plain windows), or cut short or otherwise malformed.
function layoutSource() {
  let xml = JSON.stringify(layoutElement(0, {n: 30}));
  if (chance(0.15)) {
    const deep = skipping("layout-deep-nesting") ? 1 + randInt(40) : pick([100, 1000, 5000, 20000]);
    xml = '"<window pos=\\"0,0,-0,-0\\">".repeat(' + deep + ") + " + xml + ' + "</window>".repeat(' + deep + ")";
  }
  return weighted([
    [8, () => xml],
    [1, () => "(" + xml + ").slice(0, " + randInt(200) + ")"],
    [1, () => "(" + xml + ').replace("/>", ">")'],
    [1, () => "(" + xml + ') + "&bogus;<"'],
    [1, () => '"<a><b></a></b>"'],
  ])();
}

let layoutFiles = 0;
function actLayout() {
  const xml = layoutSource();
  const how = weighted([[4, "children"], [3, "host"], [2, "file"], [1, "dialog"]]);
  if (how === "children") {
    const hosts = hostExprs();
    if (!hosts.length) return;
    exec("(" + pick(hosts) + ").GetIRoot().CreateChildrenFromXml(" + xml + ");");
    return;
  }
  let make;
  if (how === "file") {
    const name = "gen" + (layoutFiles++ % 8);
    exec("{ const f = std.open(W + \"/layout/" + name + "\", \"w\"); f.puts('<host width=\"" +
         pick(["300", "0", "-5", "99999"]) + "\" height=\"200\"><root>' + " + xml + " + '</root></host>'); " +
         "f.close(); }");
    make = "new k.JsHostWnd(\"layout:" + name + "\")";
  } else {
    make = "(() => { const d = new k.SXmlDoc(); d.LoadString('<host><root>' + " + xml +
           " + '</root></host>', 0); const h = new k." + (how === "dialog" ? "JsHostDialog" : "JsHostWnd") +
           "(); h.InitFromXml(d.Root()); return h; })()";
  }
  const h = define(make);
  if (how === "dialog") {
    modalRun(h);
  } else {
    exec(slotExpr(h) + ".Create(" + hostHwndExpr() + ", 0, 0, 0, 0);");
    if (chance(0.7)) exec(stormStatements([slotExpr(h)], 2 + randInt(10)));
    if (chance(0.5)) exec(slotExpr(h) + ".DestroyWindow();");
  }
}

// -- input storms during nested loops --

// Runs the dialog in slot `d` modally: storms and random calls come from timers inside its loop,
// and the loop always ends (EndDialog; the quit of the loop when the dialog cannot be reached).
// Not without the application's message loop (a random call may remove it): script timers run
// only there, so nothing would end the dialog.
function modalRun(d) {
  const o = slotExpr(d);
  const targets = [o].concat(hostExprs().slice(0, 3));
  const timers = [];
  for (let t = 0, n = 1 + randInt(3); t < n; t++) {
    timers.push("os.setTimeout(() => { " + stormStatements(targets, 2 + randInt(8)) + " }, " + pick([0, 1, 3]) + ");");
  }
  const r = newSlot();
  exec("{ const dl = " + o + "; let over = false; " + timers.join(" ") +
       " os.setTimeout(() => { try { dl.EndDialog(" + randInt(9) + "); } catch (e) {} }, " + pick([5, 10, 20]) + "); " +
       "const q = () => { if (!over) { k.GetApp().Quit(0); os.setTimeout(q, 5); } }; os.setTimeout(q, 60); try { " +
       "if (k.GetApp().GetMsgLoop(0)) " + slotExpr(r) + " = dl.DoModal(" + hostHwndExpr() + "); } " +
       "finally { over = true; } }");
}

function actModal() {
  const d = define("new k.JsHostDialog(" + pick(['"layout:dlg"', '"layout:main"', '"none"']) + ")");
  if (chance(0.5)) {
    exec(slotExpr(d) + ".onMsg = " + selfCallback(d, DIALOG_ENDERS, pick(["0", "1", "undefined"])) + ";");
  }
  if (chance(0.3)) exec(slotExpr(d) + ".onEvt = " + selfCallback(d, DIALOG_ENDERS, pick(["true", "false"])) + ";");
  modalRun(d);
}

// Tracks a popup menu with a storm of input (keys, clicks, hovers on the owner; the menu destroyed
// or released) posted from timers inside its loop; EndMenuEx and a click on another window, again
// until the track has returned, always end it.
function actPopup() {
  const ex = chance(0.5);
  const m = define("new k." + (ex ? "SMenuEx" : "SMenu") + "()");
  const o = slotExpr(m);
  const items = [];
  for (let i = 0, n = randInt(7); i < n; i++) {
    const flags = pick([0, 0, 0, 0x800, 0x1, 0x2, 0x8]);  // plain, separator, grayed, disabled, checked
    items.push(o + ".AppendMenu(" + flags + ", " + (100 + i) + ", \"i" + i + "\");");
  }
  if (ex && chance(0.5)) items.push(o + ".AppendMenu(0x10, 0, \"sub\"); " + o + ".GetSubMenu(" + items.length +
                                    ")?.AppendMenu(0, 200, \"s\");");
  if (items.length) exec(items.join(" "));
  const hosts = hostExprs();
  const owner = hosts.length ? pick(hosts) : null;
  const targets = owner ? [owner] : ["fzEnder"];
  const storm = stormStatements(targets, 2 + randInt(8)) +
                (chance(0.2) ? " try { " + o + "." + pick(["DestroyMenu()", "Release()"]) + "; } catch (e) {}" : "") +
                (chance(0.1) && owner ? " try { " + owner + ".DestroyWindow(); } catch (e) {}" : "");
  const r = newSlot();
  exec("{ const pm = " + o + "; let over = false; os.setTimeout(() => { " + storm + " }, " + pick([0, 1]) + "); " +
       "const e = () => { if (!over) { fzEndLoops(); os.setTimeout(e, 5); } }; os.setTimeout(e, " + pick([5, 10, 20]) +
       "); try { if (k.GetApp().GetMsgLoop(0)) " + slotExpr(r) + " = pm.TrackPopupMenu(" +
       pick([0, 0x100, 0x4, 0x8, 0x10, 0x20]) + ", " + randInt(300) + ", " + randInt(200) + ", " +
       (owner ? "(" + owner + ").GetHwnd()" : "0") +
       "); } finally { over = true; } }");
}

// What the roads need besides the pool: a global handler that layouts name, and a window whose
// click ends any popup menu (with EndMenuEx for the extended ones).
function liveRoads() {
  exec("globalThis.fzHandler = function (e) { return true; }; " +
       "globalThis.fzEnder = k.CreateKuvoFactory().CreateNativeWnd(); " +
       "fzEnder.CreateNative(\"ender\", 0, 0, -1000, -1000, 1, 1, 0, 0, 0); " +
       "globalThis.fzEndLoops = () => { k.EndMenuEx(0); fzEnder.PostMessage(0x0201, 1, 0); };");
}

const ACTIONS = [[62, actCall], [9, actValue], [6, actSlice], [5, actTimer], [3, actPromise],
                 [4, () => exec("std.gc();")], [5, actDrop], [2, actText], [3, actSelfScene], [2, actLayout],
                 [1, actModal], [1, actPopup], [2, actDestroyedWindow]];

function step() {
  weighted(ACTIONS)();
  scanCaptures();
}

// ---- main -----------------------------------------------------------------------------------------
function importModules() {
  const pending = [];
  for (const name of cfg.modules) {
    pending.push(name);
    exec("import(" + JSON.stringify(name) + ").then((ns) => { M[" + JSON.stringify(name) +
         "] = ns; }, (e) => print(\"fuzz: cannot import \" + " + JSON.stringify(name) + " + \": \" + e));");
  }
  for (let i = 0; i < 20 && pending.some((n) => !(n in M)); i++) actSlice();
  for (const name of pending) {
    if (name in M) addNamespace(M[name], "M[" + JSON.stringify(name) + "]");
  }
  for (const name of pending) liveWebSockets(name);
}

// A module with a WebSocket server and client: a listening echo server and a client connected to
// it join the pool, and its URL the texts; the server's callbacks capture the connections they
// are given, so that connection objects join the surface: an accepted one with a reference of the
// script's (it stays usable), the others as they are (they end with their callback).
function liveWebSockets(name) {
  const ns = M[name];
  if (!ns || typeof ns.WsServer !== "function" || typeof ns.WebSocket !== "function") return;
  const m = "M[" + JSON.stringify(name) + "]";
  const c = newSlot();
  captureSlots.push(c);
  const keep = "v[" + c + "] = conn; ";
  const r = exec("globalThis.wsEcho = new " + m + ".WsServer(); " +
                 "wsEcho.onConnected = (conn) => { " + keep + "conn.AddRef(); return true; }; " +
                 "wsEcho.onText = (conn, t) => { " + keep + "conn.sendText(t); }; " +
                 "wsEcho.onBinary = (conn, b) => { " + keep + "conn.sendBinary(b); }; " +
                 "globalThis.wsUrl = \"ws://127.0.0.1:\" + wsEcho.start(\"\", 0) + \"/echo\";");
  if (!r.ok) return;
  STRINGS.push("wsUrl");
  define("wsEcho");
  define("new " + m + ".WebSocket(wsUrl)");
}

// Controls do little without a window of their class, which random calls seldom make with children
// and attributes: a host whose root holds such controls joins the pool, with a control object of
// each (the query's reference stays with the script).
const CONTROLS_XML = '<root><tabctrl name="tabs" pos="0,10,100,80" tabWidth="20"><page title="a">' +
                     '<button pos="0,0,9,9"/></page><page/></tabctrl>' +
                     '<dateTimePicker name="dtp" time="2024-1-2 3:4:5" pos="10,0,50,10"/>' +
                     '<text name="num" pos="60,0,80,10"/><spinButton name="spin" buddy="num" pos="50,0,60,10" max="9"/>' +
                     '</root>';
const CONTROLS = [["tabs", "ITabCtrl"], ["dtp", "IDateTimePicker"], ["spin", "ISpinButtonCtrl"]];
function liveControls() {
  const r = exec("globalThis.fuzzHost = new k.JsHostWnd(\"none\"); fuzzHost.Create(0, 0, 0, 0, 0); " +
                 "fuzzHost.GetIRoot().CreateChildrenFromXml(" + JSON.stringify(CONTROLS_XML) + ");");
  if (!r.ok) return;
  define("fuzzHost");
  for (const [name, cls] of CONTROLS) define("k.Qi" + cls + "(fuzzHost.FindIChildByName(" + JSON.stringify(name) + "))");
  define('k.QiITabPage(fuzzHost.FindIChildByName("tabs").GetIChild(0))');
}

// List views fed by script adapters: the working folder's layouts are made readable, a host of
// layout/main shows a list and a multi-column view over an SLvAdapter and an SMcLvAdapter, and the
// views, the adapters and what the adapters are handed (item windows, templates) join the pool.
function liveAdapters() {
  if (typeof k.SLvAdapter !== "function" || typeof k.SMcLvAdapter !== "function") return;
  const c = newSlot();
  captureSlots.push(c);
  const keep = "v[" + c + "] = ";
  const r = exec("{ const p = k.CreateKuvoFactory().CreateResProvider(1); k.InitFileResProvider(p, W); " +
                 "k.GetApp().GetResProviderMgr().AddResProvider(p); p.Release(); } " +
                 "globalThis.lvHost = new k.JsHostWnd(\"layout:main\"); lvHost.Create(0, 0, 0, 0, 0); " +
                 "globalThis.lvAdapter = new k.SLvAdapter(); lvAdapter.onGetCount = () => 1000; " +
                 "lvAdapter.onGetView = (i, item, tmpl) => { " + keep + "(i & 1) ? item : tmpl; }; " +
                 "lvAdapter.onInitByTemplate = (tmpl) => { " + keep + "tmpl; }; " +
                 "globalThis.mcAdapter = new k.SMcLvAdapter(); mcAdapter.onGetCount = () => 30; " +
                 "mcAdapter.onGetColumnName = (c) => \"c\" + c; mcAdapter.OnSort = (c, b) => { " + keep + "b; return true; }; " +
                 "globalThis.lvView = k.QiIListView(lvHost.FindIChildByName(\"lv\")); lvView.SetAdapter(lvAdapter); " +
                 "globalThis.mcView = k.QiIMcListView(lvHost.FindIChildByName(\"mc\")); " +
                 "mcView.InsertColumn(-1, \"a\", 40, 0, 0); mcView.SetAdapter(mcAdapter); " +
                 "globalThis.fzAnim = k.GetApp().LoadAnimation(\"anim:fade\");");
  if (!r.ok) return;
  for (const name of ["lvHost", "lvAdapter", "mcAdapter", "lvView", "mcView", "fzAnim"]) define(name);
}

// A tree view of the same host fed by an STvAdapter with a few branches; the adapter, its item
// handles, the view and what the adapter is handed join the pool.
function liveTreeAdapter() {
  if (typeof k.STvAdapter !== "function" || typeof globalThis.lvHost !== "object") return;
  const c = newSlot();
  captureSlots.push(c);
  const keep = "v[" + c + "] = ";
  const r = exec("globalThis.tvAdapter = new k.STvAdapter(); globalThis.tvItems = []; " +
                 "for (let i = 0; i < 20; i++) { const h = tvAdapter.InsertItem(i, k.STVI_ROOT, k.STVI_LAST); " +
                 "tvItems.push(h, tvAdapter.InsertItem(100 + i, h, k.STVI_LAST)); } " +
                 "tvAdapter.onGetView = (h, item, tmpl) => { " + keep + "[h, item, tmpl][Number(h & 3n) % 3]; }; " +
                 "tvAdapter.onInitByTemplate = (tmpl) => { " + keep + "tmpl; }; " +
                 "tvAdapter.onGetItemViewType = (h) => Number(h & 1n); tvAdapter.onGetViewTypeCount = () => 2; " +
                 "globalThis.tvView = k.QiITreeView(lvHost.FindIChildByName(\"tv\")); tvView.SetAdapter(tvAdapter); " +
                 "tvAdapter.ExpandItem(tvItems[0], k.TVC_EXPAND);");
  if (!r.ok) return;
  for (const name of ["tvAdapter", "tvView", "tvItems[0]", "tvItems[1]", "tvItems[39]"]) {
    define(name, name.startsWith("tvItems"));
  }
}

globalThis.main = function (hInstance, workDir, args) {
  W = workDir;
  traceWrite("// kuvo4js fuzz trace: seed " + cfg.seed + ", " + cfg.steps + " steps" +
             (skippedFaults.length ? ", skipped: " + skippedFaults.map((f) => f.id).join(" ") : ""));
  exec("globalThis.W = " + JSON.stringify(workDir) + ";");
  addNamespace(k, "k");
  importModules();
  liveAdapters();
  liveTreeAdapter();
  const first = NUMBERS.concat(BIGINTS, STRINGS.slice(0, 12), OTHERS.slice(0, 12));
  for (const src of first.filter(allowedValue)) define(src);
  liveControls();
  liveRoads();
  for (let n = 0; n < cfg.steps; n++) {
    try {
      step();
    } catch (e) {
      // a fault of the fuzzer itself, not of the system
      std.err.puts("fuzz: internal error: " + e + "\n" + (e && e.stack) + "\n");
    }
  }
  actSlice();
  exec("std.gc();");
  let methods = 0;
  for (const p of protos) methods += p.methods.length + p.getters.length + p.setters.length;
  // On standard output: a script may have sent the log elsewhere.
  std.out.puts("fuzz: done seed " + cfg.seed + ": " + calls + " calls over " + surface.functions.length + " functions, " +
        surface.ctors.length + " classes, " + protos.length + " prototypes, " + methods + " members\n");
  if (env("KUVO_FUZZ_STATS", "0") === "1") {
    for (const [text, n] of [...errors].sort((a, b) => b[1] - a[1]).slice(0, 12)) std.out.puts("  " + n + " x " + text + "\n");
    for (const p of protos) std.out.puts("  P[" + p.index + "] " + p.name + ": " + [...p.members].slice(0, 6).join(" ") + "\n");
  }
  std.out.flush();
  traceFile.close();
  return 0;
};
