// The binding's byte-code loader on start scripts made by the build's qjsc: whole, each loads and
// its main answers; cut short at any length, each is refused and leaves the runtime as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bytecode_fixtures.h"
#include "engine_footprint.h"
#include "qjsbind.h"
#include "quickjs-libc.h"

namespace {

using bcfixtures::Fixture;
using testsupport::EngineFootprint;

// A runtime and context as the script component makes them ("std" and "os" registered).
class Engine {
 public:
  Engine() {
    js_std_init_handlers(rt.get());
    ctx.reset(new qjsbind::Context(&rt));
  }
  ~Engine() {
    ctx.reset();
    js_std_free_handlers(rt.get());
  }
  JSContext* js() const { return ctx->context(); }

  bool Load(const std::string& bytes, size_t length) {
    return ctx->LoadByteCode(reinterpret_cast<const unsigned char*>(bytes.data()), length);
  }

  // main()'s result, or -1 when it throws or there is none.
  int CallMain() {
    const char* src = "main()";
    JSValue r = JS_Eval(js(), src, strlen(src), "<call>", JS_EVAL_TYPE_GLOBAL);
    int result = -1;
    if (JS_IsException(r) || JS_ToInt32(js(), &result, r) < 0) {
      JS_FreeValue(js(), JS_GetException(js()));
      result = -1;
    }
    JS_FreeValue(js(), r);
    return result;
  }

  qjsbind::Runtime rt;
  std::unique_ptr<qjsbind::Context> ctx;
};

TEST(ByteCodeFixtures, WholeScriptLoadsAndItsMainAnswers) {
  for (const Fixture& f : bcfixtures::All()) {
    SCOPED_TRACE(f.name);
    Engine e;
    ASSERT_TRUE(e.Load(f.bytes, f.bytes.size()));
    EXPECT_EQ(e.CallMain(), bcfixtures::kMainResult);
  }
}

TEST(ByteCodeFixtures, EveryCutIsRefusedAndLeavesTheRuntimeAsItWas) {
  for (const Fixture& f : bcfixtures::All()) {
    SCOPED_TRACE(f.name);
    std::vector<std::string> wrong;  // one line for each cut not cleanly refused
    for (size_t cut = 0; cut < f.bytes.size(); cut++) {
      // A runtime of its own: a reference one cut leaks to a name another cut also reads stays
      // visible as the name left behind.
      Engine e;
      // A first refusal makes what any later error reuses.
      EXPECT_FALSE(e.Load(f.bytes, 0));
      const EngineFootprint before = EngineFootprint::Of(e.rt.get());
      bool loaded = e.Load(f.bytes, cut);
      JSValue pending = JS_GetException(e.js());
      bool leftPending = !JS_IsNull(pending);
      JS_FreeValue(e.js(), pending);
      EngineFootprint after = EngineFootprint::Of(e.rt.get());
      if (loaded || leftPending || after != before) {
        std::ostringstream line;
        line << "cut at " << cut;
        if (loaded) line << ": loaded";
        if (leftPending) line << ": exception left pending";
        if (after != before) line << ": " << before << " became " << after;
        wrong.push_back(line.str());
      }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << f.bytes.size() << " cuts:\n"
                               << ::testing::PrintToString(wrong);
  }
}

TEST(ByteCodeFixtures, ContextThatRefusedACutLoadsTheWholeScript) {
  for (const Fixture& f : bcfixtures::All()) {
    SCOPED_TRACE(f.name);
    Engine e;
    for (size_t cut : {size_t(1), f.bytes.size() / 2, f.bytes.size() - 1}) EXPECT_FALSE(e.Load(f.bytes, cut));
    ASSERT_TRUE(e.Load(f.bytes, f.bytes.size()));
    EXPECT_EQ(e.CallMain(), bcfixtures::kMainResult);
  }
}

}  // namespace
