// The engine's reader of serialized values and byte code (JS_ReadObject) on input it cannot take:
// counts that the rest of the input cannot hold, headers that contradict themselves, and values cut
// short. Each fails with an exception and leaves the runtime as it found it.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "engine_footprint.h"

using enginetest::Engine;
using testsupport::EngineFootprint;

namespace {

// The writer's tags (BC_TAG_* in quickjs.c) the hand-made inputs below use.
enum Tag : uint8_t {
  kTagBigInt = 10,
  kTagFunction = 14,
  kTagModule = 15,
  kTagTypedArray = 16,
  kTagObjectReference = 21,
};
// A function's flags (u16): the bit that says debug information follows its byte code.
constexpr uint16_t kHasDebug = 1 << 10;
// get_var: an instruction of 5 bytes whose operand is an atom.
constexpr uint8_t kOpGetVar = 56;

// A hand-made input for the reader, after its version byte.
class Input {
 public:
  Input& U8(uint8_t v) {
    bytes.push_back(static_cast<char>(v));
    return *this;
  }
  Input& U16(uint16_t v) { return U8(v & 0xff).U8(v >> 8); }
  Input& Leb(uint32_t v) {
    do {
      uint8_t low = v & 0x7f;
      v >>= 7;
      U8(low | (v ? 0x80 : 0));
    } while (v);
    return *this;
  }
  Input& Raw(const std::string& s) {
    bytes += s;
    return *this;
  }

  // A function's header, nameless, up to its locals: the counts it gives are set by name.
  struct FunctionHeader {
    uint16_t flags = 0;
    uint32_t vars = 0, closureVars = 0, constants = 0, byteCodeLength = 0, locals = 0;
    FunctionHeader& Flags(uint16_t v) { return Set(flags, v); }
    FunctionHeader& Vars(uint32_t v) { return Set(vars, v); }
    FunctionHeader& ClosureVars(uint32_t v) { return Set(closureVars, v); }
    FunctionHeader& Constants(uint32_t v) { return Set(constants, v); }
    FunctionHeader& ByteCodeLength(uint32_t v) { return Set(byteCodeLength, v); }
    FunctionHeader& Locals(uint32_t v) { return Set(locals, v); }

   private:
    template <class T>
    FunctionHeader& Set(T& field, T v) {
      field = v;
      return *this;
    }
  };
  Input& Function(const FunctionHeader& f) {
    // flags, mode, name, arguments, variables, defined arguments, stack size
    U8(kTagFunction).U16(f.flags).U8(0).Leb(0).Leb(0).Leb(f.vars).Leb(0).Leb(0);
    return Leb(f.closureVars).Leb(f.constants).Leb(f.byteCodeLength).Leb(f.locals);
  }

  std::string bytes;
};

// Far below what any count of the inputs below would make the reader ask for before it reads the
// entries.
constexpr size_t kMemoryLimit = 16 << 20;
const char kReadPastTheEnd[] = "SyntaxError: read after the end of the buffer";

struct Refused {
  const char* name;
  std::string input;  // after the version byte
  int flags;
  const char* error;  // the start of the exception's text
};

void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

using F = Input::FunctionHeader;
const int kByteCode = JS_READ_OBJ_BYTECODE;
const Refused kRefused[] = {
    {"AtomTableLongerThanTheInput", Input().Leb(0x3fffffff).bytes, kByteCode, kReadPastTheEnd},
    {"StringLongerThanTheInput", Input().Leb(1).Leb(0x3ffffff0u << 1).Raw("abc").bytes, kByteCode, kReadPastTheEnd},
    {"StringLongerThanAStringCanBe", Input().Leb(1).Leb(0xfffffffeu).Raw("abc").bytes, kByteCode,
     "InternalError: string too long"},
    {"ClosureVariablesPastAnIntOfBytes", Input().Leb(0).Function(F().ClosureVars(0x10000000)).bytes, kByteCode,
     kReadPastTheEnd},
    {"ConstantsWrappingTheFunctionsSize", Input().Leb(0).Function(F().Constants(0x10000000)).bytes, kByteCode,
     kReadPastTheEnd},
    {"ByteCodeLongerThanTheInput", Input().Leb(0).Function(F().ByteCodeLength(0x7fffffff)).bytes, kByteCode,
     kReadPastTheEnd},
    {"LocalsLongerThanTheInput", Input().Leb(0).Function(F().Vars(1).Locals(0x01000000)).bytes, kByteCode,
     kReadPastTheEnd},
    {"DebugLineTableLongerThanTheInput",
     Input().Leb(0).Function(F().Flags(kHasDebug)).Leb(0).Leb(1).Leb(0x7fffffff).bytes, kByteCode, kReadPastTheEnd},
    {"ModuleExportsLongerThanTheInput", Input().Leb(0).U8(kTagModule).Leb(0).Leb(0).Leb(0x10000000).bytes, kByteCode,
     kReadPastTheEnd},
    // Entries the input holds, in a table past the runtime's memory limit (kMemoryLimit).
    {"ModuleExportsPastTheMemoryLimit",
     Input().Leb(0).U8(kTagModule).Leb(0).Leb(0).Leb(600000).Raw(std::string(3 * 600000, '\0')).bytes, kByteCode,
     "InternalError: out of memory"},
    {"BigIntLongerThanTheInput", Input().Leb(0).U8(kTagBigInt).Leb(16).Leb(0x7fffffff).Raw("abc").bytes, 0,
     kReadPastTheEnd},
    // Freeing a function walks the names of its arguments and variables among its locals.
    {"FewerLocalsThanArgumentsAndVariables",
     Input().Leb(0).Function(F().Vars(4).Constants(1).Locals(1)).Leb(0).Leb(0).Leb(1).U8(0).bytes, kByteCode,
     "SyntaxError: invalid local count"},
    {"InstructionOutOfTheOpcodeTable", Input().Leb(0).Function(F().ByteCodeLength(1)).U8(0xff).bytes, kByteCode,
     "SyntaxError: invalid byte code"},
    {"InstructionRunningPastTheByteCode", Input().Leb(0).Function(F().ByteCodeLength(1)).U8(kOpGetVar).bytes, kByteCode,
     "SyntaxError: invalid byte code"},
    // A typed array's slot among the objects is filled once its buffer was read.
    {"ReferenceToATypedArrayFromItsOwnBuffer",
     Input().Leb(0).U8(kTagTypedArray).U8(0).Leb(0).Leb(0).U8(kTagObjectReference).Leb(0).bytes, JS_READ_OBJ_REFERENCE,
     "SyntaxError: object reference before the object"},
};

class EngineReadRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(EngineReadRefuses, WithAnExceptionAndLeavesTheRuntimeAsItWas) {
  const Refused& c = GetParam();
  Engine e;
  JS_SetMemoryLimit(e.rt, kMemoryLimit);
  // A first refusal, its text taken, makes what any later one reuses.
  ASSERT_TRUE(JS_IsException(JS_ReadObject(e.ctx, nullptr, 0, 0)));
  EXPECT_EQ(enginetest::TakeError(e.ctx), kReadPastTheEnd);

  size_t size = 0;
  uint8_t* written = JS_WriteObject(e.ctx, &size, JS_NULL, 0);
  ASSERT_NE(written, nullptr);
  const std::string input = std::string(1, static_cast<char>(written[0])) + c.input;  // the engine's version
  js_free(e.ctx, written);
  const EngineFootprint before = EngineFootprint::Of(e.rt);
  JSValue v = JS_ReadObject(e.ctx, reinterpret_cast<const uint8_t*>(input.data()), input.size(), c.flags);
  ASSERT_TRUE(JS_IsException(v));
  const std::string error = enginetest::TakeError(e.ctx);
  EXPECT_EQ(error.substr(0, strlen(c.error)), c.error) << error;
  EXPECT_EQ(EngineFootprint::Of(e.rt), before);
}

INSTANTIATE_TEST_SUITE_P(Input, EngineReadRefuses, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// Every kind of value the reader knows, written with references as a worker's message is: each
// cut of it is refused, cleanly; the whole reads back as it was.
TEST(EngineRead, ValuesCutAtEveryLengthAreRefused) {
  Engine e;
  JSValue graph = e.Eval(
      "(() => { const shared = { n: 1.5 }; const bytes = new Uint8Array([1, 2, 250]);"
      " return { shared, again: shared, list: [1, 'two', null, undefined, true, -7], wide: 'x\\u2192y',"
      " big: -(2n ** 90n), when: new Date(86400000), boxed: Object(false), bytes,"
      " view: new Int16Array(bytes.buffer, 0, 1), buffer: new ArrayBuffer(3) }; })()");
  ASSERT_FALSE(JS_IsException(graph)) << enginetest::TakeError(e.ctx);
  size_t size = 0;
  uint8_t* written = JS_WriteObject(e.ctx, &size, graph, JS_WRITE_OBJ_REFERENCE);
  JS_FreeValue(e.ctx, graph);
  ASSERT_NE(written, nullptr);
  const std::string bytes(reinterpret_cast<char*>(written), size);
  js_free(e.ctx, written);

  // A first refusal makes what any later error reuses.
  ASSERT_TRUE(JS_IsException(JS_ReadObject(e.ctx, nullptr, 0, 0)));
  JS_FreeValue(e.ctx, JS_GetException(e.ctx));
  std::vector<size_t> wrong;  // the cuts not cleanly refused
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    const EngineFootprint before = EngineFootprint::Of(e.rt);
    JSValue v = JS_ReadObject(e.ctx, reinterpret_cast<const uint8_t*>(bytes.data()), cut, JS_READ_OBJ_REFERENCE);
    bool refused = JS_IsException(v);
    if (refused)
      JS_FreeValue(e.ctx, JS_GetException(e.ctx));
    else
      JS_FreeValue(e.ctx, v);
    if (!refused || EngineFootprint::Of(e.rt) != before) wrong.push_back(cut);
  }
  EXPECT_EQ(wrong, std::vector<size_t>{}) << "of " << bytes.size() << " cuts";

  JSValue back =
      JS_ReadObject(e.ctx, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), JS_READ_OBJ_REFERENCE);
  ASSERT_FALSE(JS_IsException(back)) << enginetest::TakeError(e.ctx);
  JSValue global = JS_GetGlobalObject(e.ctx);
  JS_SetPropertyStr(e.ctx, global, "back", back);
  JS_FreeValue(e.ctx, global);
  EXPECT_EQ(e.EvalString("[back.again === back.shared, back.shared.n, back.list.join(), back.wide, back.big,"
                         " back.when.getTime(), typeof back.boxed + back.boxed.valueOf(), back.bytes.join(),"
                         " back.view.buffer === back.bytes.buffer, back.view[0], back.buffer.byteLength].join(' ')"),
            "true 1.5 1,two,,,true,-7 x\u2192y -1237940039285380274899124224 86400000 objectfalse 1,2,250 true 513 3");
}

}  // namespace
