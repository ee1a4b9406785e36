// Typed hand-written rows, the argument and result kinds, constructors by argument count and the
// lifetime policies of rows.
#include <cstdio>

#include "binding_fixture.h"

using namespace qjsbind;
using bt::Env;

namespace {

// A native class whose rows are typed free functions: each turns what its kind converted into a
// text that the script reads back.
struct Sink {
  // Read back by Value and added by WithContext; the one- and two-argument constructors set it.
  int value = 0;
};

// Two lowercase hex digits per byte, in order; b holds two digits and the terminating NUL.
std::string Hex(const uint8_t* p, size_t n) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

// Returns 'size:hex', or 'size:none' when no buffer was given. The first byte is flipped in place
// beforehand, so [1, 2, 3, 4] reports 1 ^ 0xFF = fe, giving '4:fe020304', and the caller's array
// keeps the change.
std::string Bytes(Sink*, const ByteView& v) {
  if (v.data() && v.size()) v.data()[0] ^= 0xFF;  // written through to the script's buffer
  return std::to_string(v.size()) + (v.data() ? ":" + Hex(v.data(), v.size()) : ":none");
}
std::string Exact4(Sink*, const ExactBytes<4>& v) { return v.present() ? Hex(v.data(), 4) : "none"; }
// Starts from the given GUID, or from zeros for null, and adds one to Data1; the test sees its
// first byte go from 9 to 10.
GUID EchoGuid(Sink*, const GUID* id) {
  GUID g{};
  if (id) g = *id;
  g.Data1 += 1;
  return g;
}
int IsGuid(Sink*, const GUID* id) { return id != nullptr; }
// An empty OrNone (missing, null, 0 or 0n) gives -1; otherwise the result is the wrapped object's
// own Who.
int TakeBase(Sink*, const OrNone<bt::Base>& b) { return b ? b->Who() : -1; }
// Set stores 42 at index 0 of the receiving object; a false result from it gives 0.
int Store(Sink*, const OutSlot& out) { return out.Set(42) ? 1 : 0; }
std::string Text0(Sink*, const TextOr0& t) { return t.get() ? std::string("text:") + t.get() : "none"; }
// Each item is converted to text and followed by '|'; a value that is not an array arrives as
// absent.
std::string Texts(Sink*, const TextList& l) {
  if (!l.present()) return "none";
  std::string out;
  for (const std::string& s : l.items()) out += s + "|";
  return out;
}
std::string Ints(Sink*, const IntList& l) {
  if (!l.present()) return "none";
  std::string out;
  for (int32_t x : l.items()) out += std::to_string(x) + "|";
  return out;
}
// Index<0, 8> accepts 0 to 8 inclusive and refuses anything else with a RangeError before the
// call, so 8 gives 80.
int At(Sink*, const Index<0, 8>& i) { return i * 10; }
// 1 when fputs succeeds on the file handed over from the std module, 0 when it fails, -1 without a
// file.
int WriteTo(Sink*, const StdFile& f) { return f.get() ? fputs("written", f.get()) >= 0 : -1; }
// Doubles outside float's range become plus or minus Infinity when narrowed.
float Narrow(Sink*, float f) { return f; }
// A parameter that reads no script argument leaves the slots to the parameters after it.
int WithContext(Sink* s, Context* c, int x, int y) { return (c ? 1000 : 0) + x * 10 + y + s->value; }
// Takes the proxy itself, and sees owned set for an object built by the script's constructor.
int Owned(JsProxy<Sink>& h) { return h.owned ? 1 : 0; }
// A row that states a rule of its own.
int AtLeastTwo(Sink*, const ByteView& v) {
  // Index 0 is reported as argument 1, with the rule text appended to 'must be'.
  if (v.size() < 2) RefuseArg(0, "two bytes or more");
  return 1;
}

Sink* NewSink() { return new Sink(); }
Sink* NewSinkOf(int v) {
  Sink* s = new Sink();
  s->value = v;
  return s;
}
// ByArgCount chooses among these by the number of arguments given to new: none, one or two.
Sink* NewSinkSum(int a, int b) { return NewSinkOf(a + b); }
int Value_(Sink* s) { return s->value; }

// Owners and the values taken from them: a taken value keeps its owner's script object alive.
int g_ownersDestroyed = 0;
// Counts destructions so the test can tell when the owner's script object was finalized.
struct Tree {
  ~Tree() { g_ownersDestroyed++; }
  int tag = 5;
};
struct Leaf {
  virtual ~Leaf() = default;
  // -1 for a leaf that no owner has handed out.
  virtual int Tag() { return owner ? owner->tag : -1; }
  Tree* owner = nullptr;
};
// Names the owner type and the property under which KeepsOwner stores the owner's script object on
// the returned wrapper; the test sees it as the own property __owner.
struct OwnerLink {
  typedef Tree Owner;
  static constexpr char kName[] = "__owner";
};
Leaf g_leaves[4];
// i & 3 maps any index to one of the four static leaves, which record o as their owner.
Leaf* TakeLeaf(Tree* o, int i) {
  g_leaves[i & 3].owner = o;
  return &g_leaves[i & 3];
}
// Moves to the next leaf and copies the owner link to it; at the last leaf it returns that leaf
// itself.
Leaf* Next(Leaf* p) { return p + 1 <= &g_leaves[3] ? (p[1].owner = p->owner, p + 1) : p; }
Tree* NewTree() { return new Tree(); }

// With KeepsOwner, each Leaf wrapper returned by Take or Next holds the script object it came
// from, so the chain Owner, Take, Next keeps the Tree alive.
void Register(Module* m) {
  {
    JsClass<Sink> k(m, "Sink");
    k.NewClass();
    k.AddFunc("Bytes", &Bytes)
        .AddFunc("Exact4", &Exact4)
        .AddFunc("EchoGuid", &EchoGuid)
        .AddFunc("IsGuid", &IsGuid)
        .AddFunc("TakeBase", &TakeBase)
        .AddFunc("Store", &Store)
        .AddFunc("Text0", &Text0)
        .AddFunc("Texts", &Texts)
        .AddFunc("Ints", &Ints)
        .AddFunc("At", &At)
        .AddFunc("WriteTo", &WriteTo)
        .AddFunc("Narrow", &Narrow)
        .AddFunc("WithContext", &WithContext)
        .AddFunc("Owned", &Owned)
        .AddFunc("AtLeastTwo", &AtLeastTwo)
        .AddFunc("Value", &Value_)
        .AddCtor<&ByArgCount<&NewSink, &NewSinkOf, &NewSinkSum>>();
  }
  {
    // The native Tree is exported under the script name Owner.
    JsClass<Tree> k(m, "Owner");
    k.NewClass();
    k.AddFunc("Take", &TakeLeaf, KeepsOwner<OwnerLink>()).AddCtor<&NewTree>();
  }
  {
    JsClass<Leaf> k(m, "Leaf");
    k.NewClass();
    k.AddFunc("Tag", &Leaf::Tag).AddFunc("Next", &Next, KeepsOwner<OwnerLink>());
  }
}

struct Case {
  const char* body;
  const char* want;
};

class Kinds : public ::testing::Test {
 protected:
  void Check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(Run(c.body), c.want) << c.body;
  }
  void SetUp() override { Register(env.ctx->NewModule("kinds")); }
  // Runs `body` with `s` (a Sink) and the test module's classes in scope; the result or "Name: message".
  std::string Run(const std::string& body) {
    CallScope* outer = CallScope::Current();
    // The body runs inside an arrow function so it can return a value; a throw turns into 'name:
    // message'.
    std::string r = env.Run(
        "import {Sink, Owner} from 'kinds'; import {Base, Child, Other} from 't'; import * as std from 'std';\n"
        "const s = new Sink(); try { r = (() => {" +
        body + "})(); } catch (e) { r = e.name + ': ' + e.message; }");
    EXPECT_EQ(CallScope::Current(), outer) << body;  // every entry's scope ended, thrown or not
    // No case may leave an exception pending, whether it returned or threw.
    EXPECT_TRUE(JS_IsNull(Value(env.jsctx(), JS_GetException(env.jsctx())).get())) << body;
    return r;
  }

  Env env;
};

// A typed array passes only the bytes it views (offset 1, length 2 gives '2:fd03'). Missing, null,
// 0 and 0n give no buffer, while any other number, plain objects, text and a DataView are refused.
TEST_F(Kinds, ByteView) {
  const char* kRefused = "TypeError: argument 1 must be an ArrayBuffer, a typed array or 0";
  Check({
      {"return s.Bytes(new Uint8Array([1, 2, 3, 4]).buffer)", "4:fe020304"},
      {"return s.Bytes(new Uint8Array(new Uint8Array([1, 2, 3, 4]).buffer, 1, 2))", "2:fd03"},
      {"return s.Bytes(new Uint16Array([0x0201]))", "2:fe02"},
      {"const u = new Uint8Array([7]); s.Bytes(u); return u[0]", "248"},
      {"return s.Bytes(new ArrayBuffer(0))", "0:"},
      {"return [s.Bytes(), s.Bytes(null), s.Bytes(0), s.Bytes(0n)].join()", "0:none,0:none,0:none,0:none"},
      {"return s.Bytes(4096)", kRefused},
      {"return s.Bytes({})", kRefused},
      {"return s.Bytes('abc')", kRefused},
      {"return s.Bytes(new DataView(new ArrayBuffer(4)))", kRefused},
  });
}

// Exact4 is present only for an ArrayBuffer of exactly four bytes, and a GUID only for a 16-byte
// ArrayBuffer. Anything else arrives as none or null, without an error.
TEST_F(Kinds, ExactBytesAndGuids) {
  Check({
      {"return s.Exact4(new Uint8Array([1, 2, 3, 4]).buffer)", "01020304"},
      {"return s.Exact4(new Uint8Array([1, 2, 3, 4]))", "none"},
      {"return s.Exact4(new ArrayBuffer(5))", "none"},
      {"return s.Exact4(7)", "none"},
      {"const g = new Uint8Array(16); g[0] = 9; g[15] = 3;"
       "const out = new Uint8Array(s.EchoGuid(g.buffer)); return [out.length, out[0], out[15]].join()",
       "16,10,3"},
      {"return [s.IsGuid(new ArrayBuffer(16)), s.IsGuid(new Uint8Array(16)), s.IsGuid(new ArrayBuffer(15))]"
       ".join()",
       "1,0,0"},
  });
}

// A Child passes as a Base and answers with its own Who; an object of another bound class is
// refused like a number or text.
TEST_F(Kinds, OrNone) {
  const char* kRefused = "TypeError: argument 1 must be Base or 0";
  Check({
      {"return [s.TakeBase(new Base()), s.TakeBase(new Child())].join()", "1,2"},
      {"return [s.TakeBase(), s.TakeBase(null), s.TakeBase(0), s.TakeBase(0n)].join()", "-1,-1,-1,-1"},
      {"return s.TakeBase(new Other())", kRefused},
      {"return s.TakeBase(new Base().Shared())", "1"},
      {"return s.TakeBase(4096)", kRefused},
      {"return s.TakeBase({})", kRefused},
      {"return s.TakeBase('x')", kRefused},
  });
}

// Only a plain object or an array can receive the value. Functions and bound objects are refused,
// and a frozen array fails only when the value is stored.
TEST_F(Kinds, OutSlot) {
  const char* kRefused = "TypeError: argument 1 must be an object to receive the result";
  Check({
      {"const o = []; return s.Store(o) + ':' + o[0]", "1:42"},
      {"const o = {}; s.Store(o); return o[0]", "42"},
      {"return s.Store(Object.freeze([]))", "TypeError: object is not extensible"},
      {"return s.Store(() => 0)", kRefused},
      {"return s.Store(new Base())", kRefused},
      {"return s.Store(5)", kRefused},
      {"return s.Store()", kRefused},
  });
}

// Only true arrays count as lists; 2 ** 32 + 4 wraps to 4. Anything past 1048576 items is refused
// by length alone, even when sparse. 2 ** 20 holes each become 0, so the text is 1048576 × '0|' =
// 2097152 characters.
TEST_F(Kinds, TextsAndLists) {
  Check({
      {"return [s.Text0('a\\u00e9'), s.Text0(0), s.Text0(null), s.Text0()].join()", "text:a\xc3\xa9,none,none,none"},
      {"return s.Text0(5)", "TypeError: argument 1 must be a text or 0"},
      {"return s.Texts(['a', 1, null, {toString() { return 'o'; }}])", "a|1|null|o|"},
      {"return s.Texts('abc')", "none"},
      {"return s.Ints([1, '2', 3.9, 2 ** 32 + 4])", "1|2|3|4|"},
      {"return s.Ints({length: 2, 0: 1})", "none"},
      {"return s.Ints([1, {valueOf() { throw new RangeError('no'); }}])", "RangeError: no"},
      {"return s.Texts(new Array(1e9))", "RangeError: a list of more than 1048576 items"},
      {"return s.Ints(new Array(2 ** 32 - 1))", "RangeError: a list of more than 1048576 items"},
      {"return s.Ints(new Array(2 ** 20)).length", "2097152"},
  });
  // An item whose string form throws is written out and counts as empty; the call goes on.
  bt::g_out.clear();
  EXPECT_EQ(Run("return s.Texts(['a', {toString() { throw new Error('bad item'); }}, 'c'])"), "a||c|");
  // The thrown message reached the fixture's output.
  EXPECT_NE(bt::g_out.find("bad item"), std::string::npos) << bt::g_out;
}

// The text '3' converts to 3; Narrow with no argument gets NaN.
TEST_F(Kinds, NumbersAndIndexes) {
  Check({
      {"return [s.At(0), s.At(8), s.At('3')].join()", "0,80,30"},
      {"return s.At(9)", "RangeError: index 9 is outside 0..8"},
      {"return s.At(-1)", "RangeError: index -1 is outside 0..8"},
      {"return [s.Narrow(1e300), s.Narrow(-1e300), s.Narrow(0.5), s.Narrow()].join()", "Infinity,-Infinity,0.5,NaN"},
  });
}

// Only a FILE of the std module is accepted. For an object with flush and fileno, fileno is
// called, and what it throws reaches the script.
TEST_F(Kinds, StdFile) {
  Check({
      {"const f = std.tmpfile(); f.puts('a:'); const n = s.WriteTo(f); f.seek(0, std.SEEK_SET);"
       "return n + ' ' + f.readAsString()",
       "1 a:written"},
      {"return [s.WriteTo(), s.WriteTo(null)].join()", "-1,-1"},
      {"return s.WriteTo({})", "TypeError: argument 1 must be a FILE object of module \"std\""},
      {"return s.WriteTo(7)", "TypeError: argument 1 must be a FILE object of module \"std\""},
      {"return s.WriteTo({flush() {}, fileno() { throw new Error('fd'); }})", "Error: fd"},
  });
}

// The Context parameter reads no argument, so x and y are arguments 1 and 2: 1000 + 2 * 10 + 3 + 4
// = 1027, and with none given 1000 + 4 = 1004. Rows report length 0.
TEST_F(Kinds, TypedRows) {
  Check({
      {"return new Sink(4).WithContext(2, 3)", "1027"},
      {"return new Sink(4).WithContext()", "1004"},
      {"return s.Owned()", "1"},
      {"return s.AtLeastTwo(new ArrayBuffer(1))", "TypeError: argument 1 must be two bytes or more"},
      {"return s.AtLeastTwo(new ArrayBuffer(2))", "1"},
      {"return Sink.prototype.Bytes.call(new Base(), null)", "TypeError: no this pointer exist"},
      {"const f = s.Value; return f()", "TypeError: no this pointer exist"},
      {"const d = Object.getOwnPropertyDescriptor(Sink.prototype, 'Bytes');"
       "return [d.writable, d.enumerable, d.configurable, Sink.prototype.Bytes.length].join()",
       "false,false,false,0"},
  });
}

// Sink(1) without new is refused.
TEST_F(Kinds, ConstructorsByArgumentCount) {
  Check({
      {"return [new Sink().Value(), new Sink(7).Value(), new Sink(2, 3).Value()].join()", "0,7,5"},
      {"return new Sink(1, 2, 3).Value()", "0"},  // no form for three: the one without arguments
      {"return new Sink({valueOf() { throw new Error('ctor'); }}).Value()", "Error: ctor"},
      {"return Sink(1)", "TypeError: must be called with new"},
  });
}

// A value taken from an owned object keeps that object's script object alive, through any number
// of steps, and lets it go with the last of them.
TEST_F(Kinds, KeepsOwnerPolicy) {
  // Take and Next each pass the owner link on, so part keeps the Owner alive through a Gc; once
  // part is dropped, the next Gc destroys the Tree.
  g_ownersDestroyed = 0;
  EXPECT_EQ(Run("globalThis.part = new Owner().Take(1).Next(); return part.Tag()"), "5");
  env.Gc();
  EXPECT_EQ(g_ownersDestroyed, 0);
  EXPECT_EQ(Run("return [part.Tag(), Object.getOwnPropertyNames(part).join()].join()"), "5,__owner");
  EXPECT_EQ(Run("globalThis.part = undefined; return 1"), "1");
  env.Gc();
  EXPECT_EQ(g_ownersDestroyed, 1);
}

}  // namespace
