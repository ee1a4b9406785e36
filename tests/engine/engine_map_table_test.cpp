// Map, Set, WeakMap and WeakSet keys in constant time: how the keys of each kind spread over the
// buckets of the hash table, read from the engine itself (map_table_probe.c compiles it into this
// program). A lookup walks one bucket's chain, so the longest chain bounds what any lookup costs, and
// the share of empty buckets and the records a hit reads on average say whether the keys use the
// whole table; all are counted, never timed. Beside them: big numbers (hashed by value) are one key
// per value, a WeakMap or WeakSet forgets the keys the collector took, and the table stops doubling
// before its size wraps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "engine_fixture.h"
#include "map_table_probe.h"

namespace {

// A hash that spreads keys as random ones would leaves about 8 records in the fullest bucket of a
// table of 100,000 (one record per bucket on average); the odds of 16 are below 1 in 10^9.
const int kLongestChain = 16;

// With such a hash, at `load` records per bucket, a share e^-load of the buckets stays empty and a
// hit reads 1 + load / 2 records on average. The margins are ten times the spread of either at 1,000
// keys; a hash that leaves one bucket in two unused already fails both (at about one record per
// bucket, 57% empty and 2 records a hit against at most 47% and 1.74), one that leaves three in four
// unused by far (75%, 3).
const double kEmptyShareMargin = 0.1;
const double kProbesPerHitMargin = 0.25;

class MapTable : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = JS_NewRuntime();
    ctx = JS_NewContext(rt);
    // What `qjs --bignum` enables: BigFloat and BigDecimal, their literals and operators.
    JS_AddIntrinsicBigFloat(ctx);
    JS_AddIntrinsicBigDecimal(ctx);
    JS_AddIntrinsicOperators(ctx);
    JS_EnableBignumExt(ctx, 1);
  }
  void TearDown() override {
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
  }

  JSValue Eval(const std::string& src) { return enginetest::Eval(ctx, src); }
  std::string EvalString(const std::string& src) { return enginetest::EvalString(ctx, src); }

  // Fills `container` with `count` keys made by `key` (an expression of i), adding each with `add`
  // (a statement on t, k and i), and reads its table.
  ::testing::AssertionResult SpreadsItsKeys(const char* container, const char* add, const char* key, int count) {
    std::string src = std::string("(() => { const t = new ") + container + "(); globalThis.keys = [];" +
                      " for (let i = 0; i < " + std::to_string(count) + "; i++) { const k = " + key +
                      "; keys.push(k); " + add + "; } return t; })()";
    JSValue t = Eval(src);
    if (JS_IsException(t)) return ::testing::AssertionFailure() << enginetest::TakeError(ctx);
    MapTableShape shape;
    int rc = map_table_shape(ctx, t, &shape);
    JS_FreeValue(ctx, t);
    JS_FreeValue(ctx, Eval("keys = null"));
    if (rc < 0) return ::testing::AssertionFailure() << "not a table";
    uint32_t buckets = shape.hash_size;
    if (buckets == 0 || (buckets & (buckets - 1)) != 0)
      return ::testing::AssertionFailure() << buckets << " buckets, not a power of two";
    if (shape.records != static_cast<uint32_t>(count) || shape.record_count != shape.records)
      return ::testing::AssertionFailure()
             << shape.records << " records, counted " << shape.record_count << ", for " << count << " keys";
    // Every measure in the message, each marked where it fails.
    double load = static_cast<double>(count) / buckets;
    double emptyShare = static_cast<double>(shape.empty_buckets) / buckets;
    bool chainsShort = shape.longest_chain <= kLongestChain;
    bool bucketsUsed = emptyShare <= std::exp(-load) + kEmptyShareMargin;
    bool hitsDirect = shape.probes_per_hit <= 1 + load / 2 + kProbesPerHitMargin;
    ::testing::AssertionResult result =
        chainsShort && bucketsUsed && hitsDirect ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    result << count << " keys in " << buckets << " buckets: longest chain " << shape.longest_chain
           << (chainsShort ? "" : " (too long)") << ", " << 100 * emptyShare << "% of the buckets empty"
           << (bucketsUsed ? "" : " (too many)") << ", " << shape.probes_per_hit << " records read per hit"
           << (hitsDirect ? "" : " (too many)");
    return result;
  }

  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
};

struct Kind {
  const char* name;
  const char* key;  // an expression of i, a different key for each i
};

const Kind kKinds[] = {
    {"ints", "i"},
    {"negative ints", "-1 - i"},
    {"ints strided by 1,024", "i * 1024"},
    {"ints strided by 2^20", "i * 1048576"},
    {"i + 0.5", "i + 0.5"},
    {"whole floats made by arithmetic", "(i + 0.5) - 0.5"},
    {"strings", "'k' + i"},
    {"objects", "({})"},
    {"arrays", "[i]"},
    {"symbols", "Symbol()"},
    {"BigInts", "BigInt(i)"},
    {"negative BigInts", "-BigInt(i)"},
    {"BigInts of two limbs, the low one zero", "BigInt(i) << 64n"},
    {"BigFloats", "BigFloat(i) / BigFloat(8)"},
    {"BigDecimals", "BigDecimal(i) * BigDecimal('0.25')"},
};

}  // namespace

// Each kind at 1,000 keys, then at 100,000 unless it failed at 1,000 (a table whose keys crowd into
// a few buckets fills in quadratic time: the larger count would only take minutes to say the same).
TEST_F(MapTable, KeysOfEveryKindSpreadOverTheBuckets) {
  for (const Kind& kind : kKinds)
    for (int count : {1000, 100000}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(count) + " keys");
      ::testing::AssertionResult inMap = SpreadsItsKeys("Map", "t.set(k, i)", kind.key, count);
      ::testing::AssertionResult inSet = SpreadsItsKeys("Set", "t.add(k)", kind.key, count);
      EXPECT_TRUE(inMap) << "Map";
      EXPECT_TRUE(inSet) << "Set";
      if (!inMap || !inSet) break;
    }
}

TEST_F(MapTable, WeakMapAndWeakSetSpreadTheirKeys) {
  for (const char* key : {"({})", "[i]", "(() => i)"})
    for (int count : {1000, 100000}) {
      SCOPED_TRACE(std::string(key) + ", " + std::to_string(count) + " keys");
      ::testing::AssertionResult inWeakMap = SpreadsItsKeys("WeakMap", "t.set(k, i)", key, count);
      ::testing::AssertionResult inWeakSet = SpreadsItsKeys("WeakSet", "t.add(k)", key, count);
      EXPECT_TRUE(inWeakMap) << "WeakMap";
      EXPECT_TRUE(inWeakSet) << "WeakSet";
      if (!inWeakMap || !inWeakSet) break;
    }
}

// Equal big numbers are one key however they were made (-0 is 0, NaN one key, a value whose low
// limbs are zero), and a big number is never the key of another kind of the same value; each among
// 1,000 other keys, so that a hash that differs for an equal value looks in the wrong bucket.
TEST_F(MapTable, BigNumbersAreOneKeyPerValue) {
  ASSERT_EQ(EvalString("globalThis.filled = (make) => { const m = new Map();"
                       "  for (let i = 0; i < 1000; i++) m.set(make(i), i); return m; }; 'ok'"),
            "ok");
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"filled(i => BigInt(i) << 64n).get(((5n << 64n) + 7n) - 7n)", "5"},
      {"filled(i => BigInt(i) * 3n).get(BigInt.asIntN(64, 2n ** 64n + 30n))", "10"},
      {"filled(i => -BigInt(i)).get(0n - 300n)", "300"},
      {"filled(i => BigInt(i)).get(-0n)", "0"},
      {"filled(i => BigFloat(i)).get(BigFloat(10) / BigFloat(2))", "5"},
      {"filled(i => BigFloat(i)).get(BigFloat(7) + BigFloat(2) ** BigFloat(-300) - BigFloat(2) ** BigFloat(-300))",
       "7"},
      {"filled(i => BigFloat(i)).get(-BigFloat(0))", "0"},
      {"(m => m.set(BigFloat(0) / BigFloat(0), 'nan') && [m.get(BigFloat(NaN)), m.get(-(BigFloat(0) / "
       "BigFloat(0)))].join())"
       "(filled(i => BigFloat(i)))",
       "nan,nan"},
      {"filled(i => BigDecimal(i)).get(BigDecimal('5.00'))", "5"},
      {"filled(i => BigDecimal(i)).get(-BigDecimal(0))", "0"},
      {"filled(i => BigDecimal(i) * BigDecimal('0.25')).get(BigDecimal('2.5'))", "10"},
      {"[filled(i => BigInt(i)).get(5), filled(i => i).get(5n), filled(i => BigFloat(i)).get(5n)].join()", ",,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(EvalString(c.expr), c.want);
  }
}

// A WeakMap or WeakSet that sees 1,000,000 keys, of which the script keeps the last 1,000; each other
// key refers to itself, so only the collector frees it, which runs after every 10,000 keys. The table
// never held more than 11,000 records at once and is sized for them, not for every key it saw.
TEST_F(MapTable, WeakMapAndWeakSetForgetTheKeysTheCollectorTook) {
  const int kKeys = 1000000, kKept = 1000, kBetweenCollections = 10000;
  const int kMostAtOnce = kKept + kBetweenCollections;
  struct Case {
    const char* container;
    const char* add;    // a statement on t and k
    const char* found;  // whether t still holds the kept key k
  } cases[] = {
      {"WeakMap", "t.set(k, k.i)", "t.get(k) === k.i"},
      {"WeakSet", "t.add(k)", "t.has(k)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    ASSERT_EQ(EvalString(std::string("globalThis.t = new ") + c.container + "(); globalThis.kept = []; 'ok'"), "ok");
    for (int from = 0; from < kKeys; from += kBetweenCollections) {
      std::string src = "for (let i = " + std::to_string(from) + "; i < " + std::to_string(from + kBetweenCollections) +
                        "; i++) { const k = { i }; k.self = k; " + c.add + "; kept[i % " + std::to_string(kKept) +
                        "] = k; } 'ok'";
      ASSERT_EQ(EvalString(src), "ok");
      JS_RunGC(rt);
    }
    EXPECT_EQ(EvalString(std::string("kept.every(k => ") + c.found + ")"), "true");
    JSValue t = Eval("t");
    MapTableShape shape;
    ASSERT_EQ(map_table_shape(ctx, t, &shape), 0);
    JS_FreeValue(ctx, t);
    EXPECT_EQ(shape.records, static_cast<uint32_t>(kKept));
    EXPECT_EQ(shape.record_count, shape.records);
    EXPECT_LT(shape.hash_size, static_cast<uint32_t>(2 * kMostAtOnce)) << "buckets after " << kKeys << " keys";
    JS_FreeValue(ctx, Eval("t = kept = null"));
  }
}

// The table doubles up to 2^31 buckets; twice that wraps a uint32_t to 0, after which a mask of all
// ones writes past the table. Read on an empty table, so that no bucket of the size asked is taken.
TEST_F(MapTable, GrowthStopsBeforeTheSizeWraps) {
  struct Case {
    uint32_t from, to;
  } cases[] = {
      {1, 4},
      {4, 8},
      {1u << 10, 1u << 11},
      {1u << 31, 1u << 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(map_table_resized_size(ctx, c.from), c.to);
  }
}
