// Argument and result conversions.
#include "binding_fixture.h"

using namespace qjsbind;
using bt::Env;

namespace {

// Each body runs in its own module with a fresh b, so cases share no objects.
std::string RunJs(Env& env, const std::string& body) {
  return env.Run("import {Base, POINTproto} from 't'; const b = new Base();\n" + body);
}

// Id and U take a signed and an unsigned 32-bit integer. Numbers are truncated toward zero and
// wrapped modulo 2^32, so -3.9 gives -3, or 4294967296 - 3 = 4294967293 as unsigned. NaN, Infinity
// and non-numeric text give 0, and a BigInt keeps its low 32 bits, so 2^32 + 5 gives 5.
TEST(Conversions, IntegerParameters) {
  Env env;
  struct {
    const char* in;
    const char* asInt;
    const char* asUint;
  } cases[] = {
      {"3.9", "3", "3"},
      {"-3.9", "-3", "4294967293"},
      {"true", "1", "1"},
      {"null", "0", "0"},
      {"undefined", "0", "0"},
      {"'abc'", "0", "0"},
      {"'12'", "12", "12"},
      {"2 ** 32 - 1", "-1", "4294967295"},
      {"2n ** 32n + 5n", "5", "5"},
      {"-1n", "-1", "4294967295"},
      {"NaN", "0", "0"},
      {"Infinity", "0", "0"},
      {"({valueOf() { return 6; }})", "6", "6"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(RunJs(env, std::string("r = b.Id(") + c.in + ")"), c.asInt) << c.in;
    EXPECT_EQ(RunJs(env, std::string("r = b.U(") + c.in + ")"), c.asUint) << c.in;
  }
}

// C takes a narrow character and W a wide one. A number is truncated, and for C cut to its low
// byte, so 321 & 0xFF = 65. For C only a one-byte text gives a character, while booleans, null and
// BigInt give 0 for both.
TEST(Conversions, CharAndWideCharParameters) {
  Env env;
  struct {
    const char* in;
    int asChar;
    int asWide;
  } cases[] = {
      {"'A'", 65, 65},
      {"65", 65, 65},
      {"65.7", 65, 65},
      {"'AB'", 0, 65},  // two bytes of UTF-8: one wide character is taken from up to three
      {"''", 0, 0},
      {"true", 0, 0},
      {"null", 0, 0},
      {"65n", 0, 0},
      {"'\\u00e9'", 0, 0xE9},
      {"'\\u20ac'", 0, 0x20AC},
      {"'\\u{1F600}'", 0, 0},  // outside the Basic Multilingual Plane
      {"321", 321 & 0xFF, 321},
  };
  for (auto& c : cases) {
    EXPECT_EQ(RunJs(env, std::string("r = b.C(") + c.in + ")"), std::to_string(c.asChar)) << c.in;
    EXPECT_EQ(RunJs(env, std::string("r = b.W(") + c.in + ")"), std::to_string(c.asWide)) << c.in;
  }
}

// Flag follows script truthiness: a missing argument is undefined and so false, and any object is
// true.
TEST(Conversions, BooleansAndBoolResults) {
  Env env;
  EXPECT_EQ(RunJs(env, "r = [b.Flag(1), b.Flag(0), b.Flag('x'), b.Flag(), b.Flag({})].join()"),
            "true,false,true,false,true");
}

// A missing floating-point argument is undefined, so it converts to NaN, not 0.
TEST(Conversions, FloatingPointParameters) {
  Env env;
  EXPECT_EQ(RunJs(env, "r = [b.D(), b.D(undefined), b.D(null), b.D(true), b.D('2.5'), b.D(-0.25)].join()"),
            "NaN,NaN,0,1,2.5,-0.25");
}

// Echo keeps text unchanged, surrogate pair included, while a number given to Echo comes back as
// '<null>'. Len counts UTF-8 bytes, so é counts 2, and it answers -1 for a number.
TEST(Conversions, TextRoundTrips) {
  Env env;
  EXPECT_EQ(
      RunJs(env, "r = b.Echo('h\\u00e9llo \\u4e16\\u754c \\u{1F600}') === 'h\\u00e9llo \\u4e16\\u754c \\u{1F600}'"),
      "true");
  EXPECT_EQ(RunJs(env, "r = [b.Echo(5), b.NullW() === '', b.NullA() === '', b.Len(5), b.Len('\\u00e9')].join()"),
            "<null>,true,true,-1,2");
  EXPECT_EQ(RunJs(env, "r = b.Distinct('x', 'y')"), "1");
  EXPECT_EQ(RunJs(env, "r = b.Len('ab\\0cd')"), "2");  // seen up to the embedded NUL
}

// A null object pointer becomes the number 0 but a null void pointer becomes 0n, and 64-bit
// results are BigInts. Shared gives a new wrapper on each call, so two results are never ===.
TEST(Conversions, PointerAnd64BitResults) {
  Env env;
  EXPECT_EQ(RunJs(env, "r = [b.Null() === 0, typeof b.GetUnregistered(), b.NullVoid() === 0n].join()"),
            "true,bigint,true");
  EXPECT_EQ(RunJs(env, "const s = b.Shared(); r = [s instanceof Base, s.Who(), s === b.Shared()].join()"),
            "true,1,false");
  EXPECT_EQ(RunJs(env, "r = [b.Big(), typeof b.Big(), b.Handle().toString(16)].join()"), "-5,bigint,ffff0000deadbeef");
  EXPECT_EQ(RunJs(env, "r = [b.CheckHandle(b.Handle()), b.CheckHandle(1)].join()"), "1,0");
  // A wrapper of a framework object passes back as its pointer; 0 and null as a null pointer.
  EXPECT_EQ(RunJs(env, "r = [b.TakeBase(b.Shared()), b.TakeBase(0), b.TakeBase(null), b.TakeBase(new Base())].join()"),
            "1,-1,-1,1");
}

// Structures pass by copy. Writing p.x leaves the next GetPoint at 3, assigning b.pt copies p so
// later writes to p do not reach it, and GetPt writes into the object given as its out-parameter.
TEST(Conversions, StructureCopies) {
  Env env;
  EXPECT_EQ(RunJs(env,
                  "const p = b.GetPoint(); p.x = 50;"
                  "r = [Object.getPrototypeOf(p) === POINTproto, p.x, b.GetPoint().x, b.PtX(p), b.PtPtr(p)].join()"),
            "true,50,3,50,4");
  EXPECT_EQ(RunJs(env, "const p = b.GetPoint(); p.y = 9; b.pt = p; p.y = 1; r = [b.pt.y, b.PtPtr(b.pt)].join()"),
            "9,9");
  EXPECT_EQ(RunJs(env, "const out = b.GetPoint(); out.x = 0; b.GetPt(out); r = out.x"), "3");
}

// Value's conversion operators follow the parameter rules: 300 into unsigned char keeps the low
// byte, 300 - 256 = 44, and -1 into unsigned int wraps to 0xFFFFFFFF.
TEST(Conversions, WeakValueOperators) {
  Env env;
  JSContext* c = env.jsctx();
  auto eval = [c](const char* s) { return Value(c, JS_Eval(c, s, std::strlen(s), "<e>", 0)); };
  EXPECT_EQ(static_cast<char>(eval("'A'")), 'A');
  EXPECT_EQ(static_cast<unsigned char>(eval("300")), 44);
  EXPECT_EQ(static_cast<wchar_t>(eval("'\\u00e9'")), L'\u00e9');
  EXPECT_EQ(static_cast<unsigned int>(eval("-1")), 0xFFFFFFFFu);
  enum class Mode { A = 0, B = 7 };
  EXPECT_EQ(static_cast<Mode>(eval("7")), Mode::B);
  EXPECT_EQ(eval("2n**32n+5n").ToInt32(), 5);
  // A wide text needs a native entry to keep it: outside one there is none to point to.
  EXPECT_EQ(static_cast<const wchar_t*>(eval("'no entry'")), nullptr);

  // With a CallScope open, each wide text is kept by that scope, so wa is still valid after wb is
  // converted; a number still gives nullptr.
  CallScope scope(c);
  Value a = eval("'first'");
  Value b = eval("'second'");
  const wchar_t* wa = a;
  const wchar_t* wb = b;
  EXPECT_STREQ(wa, L"first");
  EXPECT_STREQ(wb, L"second");
  EXPECT_EQ(static_cast<const wchar_t*>(eval("5")), nullptr);
}

// SetValue stores a text into std::string as UTF-8 and empties the string for a number.
TEST(Conversions, StringSetters) {
  Env env;
  JSContext* c = env.jsctx();
  auto eval = [c](const char* s) { return Value(c, JS_Eval(c, s, std::strlen(s), "<e>", 0)); };
  std::string s = "old";
  SetValue(s, eval("'n\\u00e9w'"));
  EXPECT_EQ(s, "n\xc3\xa9w");
  SetValue(s, eval("42"));
  EXPECT_EQ(s, "");
#ifdef QJSBIND_HAVE_SSTRING
  KUVO::SStringA a("old");
  SetValue(a, eval("'x\\u00e9y'"));
  EXPECT_EQ(a.GetLength(), 4);
  SetValue(a, eval("null"));
  EXPECT_EQ(a.GetLength(), 0);
  KUVO::SStringA fromNumber = eval("12.5");
  EXPECT_STREQ(fromNumber.c_str(), "12.5");
#endif
}

// NewValue wraps an object pointer, turns a null pointer into an integer value, copies a structure
// into a new object, and converts a wide text to UTF-8.
TEST(Conversions, NewValueWrapsCopiesAndFallsBack) {
  Env env;
  bt::Base* shared = bt::Base().Shared();
  Value w = NewValue(*env.ctx, shared);
  EXPECT_TRUE(w.IsObject());
  Value none = NewValue<bt::Base>(*env.ctx, nullptr);
  EXPECT_EQ(JS_VALUE_GET_TAG(none.get()), JS_TAG_INT);
  POINT p{1, 2};
  Value copy = NewValue(*env.ctx, p);
  EXPECT_TRUE(copy.IsObject());
  EXPECT_EQ(copy.GetProperty("y").ToInt32(), 2);
  Value text = NewValue(*env.ctx, L"w\u00e9");
  EXPECT_EQ(text.ToString(), "w\xc3\xa9");
}

}  // namespace
