/*
 * Checks the framework's containers and reference counting by their observable numbers: SArray
 * capacity steps, failed growth that leaves the contents alone, and elements that survive
 * reallocation and removal; SplitString appending to an array that already has items; and SMap
 * moving through prime bin counts while matching keys exactly. The reference tests count calls
 * rather than rely on frees. Counted reports its destruction through an int, and Tally keeps its
 * AddRef and Release counts without ever deleting itself, so holders such as SAutoRefPtr and
 * std::vector can be checked to give back exactly what they took.
 */
#include <gtest/gtest.h>
#include <nollia4.h>

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace KUVO;

namespace {

TEST(SArray, GrowsByTheFrameworkRule) {
  // capacity after each Add from empty, with no configured growth: 1, then +4 while under 32
  // elements, then count/8 (at least 4)
  SArray<int> a;
  // caps[i] is the capacity once i + 1 elements are in: 1, then 5, 9 and so on up to 33 at 29
  // elements. The 34th element outgrows 33 and adds 33 / 8 = 4; the 42nd outgrows 41 and adds 41 /
  // 8 = 5.
  std::vector<size_t> caps;
  for (int i = 0; i < 42; i++) {
    ASSERT_EQ(a.Add(i), (size_t)i);
    caps.push_back(a.GetCapacity());
  }
  EXPECT_EQ(caps[0], 1u);
  EXPECT_EQ(caps[1], 5u);
  EXPECT_EQ(caps[5], 9u);
  EXPECT_EQ(caps[32], 33u);
  EXPECT_EQ(caps[33], 37u);  // 33 elements: step 33/8 = 4
  EXPECT_EQ(caps[37], 41u);
  EXPECT_EQ(caps[41], 46u);  // 41 elements: step 5
  for (int i = 0; i < 42; i++) EXPECT_EQ(a[i], i);

  struct Case {
    size_t fill;
    size_t wantAfterAdd;
  };
  // SetCount makes the capacity exactly the count, then one Add grows it by count / 8 but by no
  // more than 1024. So 100 / 8 = 12 gives 112, while 8200 / 8 = 1025 and 20000 / 8 = 2500 are both
  // held to 1024.
  const Case cases[] = {{100, 112}, {8199, 9223}, {8200, 9224}, {20000, 21024}};
  for (const Case& c : cases) {
    SArray<char> b;
    ASSERT_TRUE(b.SetCount(c.fill));
    EXPECT_EQ(b.GetCapacity(), c.fill);
    b.Add('x');
    EXPECT_EQ(b.GetCapacity(), c.wantAfterAdd) << c.fill;
  }

  SArray<int> g(10);  // configured growth: first storage max(requested, 10), then +10
  g.Add(1);
  EXPECT_EQ(g.GetCapacity(), 10u);
  ASSERT_TRUE(g.SetCount(11));
  // 11 exceeds 10, so one step of 10 gives 20; 35 exceeds 20 + 10, so the capacity becomes the
  // request itself.
  EXPECT_EQ(g.GetCapacity(), 20u);
  ASSERT_TRUE(g.SetCount(35));
  EXPECT_EQ(g.GetCapacity(), 35u);
  EXPECT_EQ(g[0], 1);
  EXPECT_EQ(g[34], 0);  // new elements are value-initialised
}

TEST(SArray, FailedGrowthLeavesTheArrayAlone) {
  SArray<SStringA> a;
  a.Add(SStringA("keep"));
  // The request cannot be met, so SetCount returns false and the old element and count stay in
  // place.
  EXPECT_FALSE(a.SetCount(SIZE_MAX / 2));
  ASSERT_EQ(a.GetCount(), 1u);
  EXPECT_TRUE(a[0] == "keep");
}

TEST(SArray, ElementsSurviveMovesAndRemovals) {
  SArray<SStringA> a;
  a.Add(SStringA("zero"));
  // adding an element of the array itself while the storage moves
  for (int i = 0; i < 20; i++) a.Add(a[0]);
  EXPECT_EQ(a.GetCount(), 21u);
  for (size_t i = 0; i < a.GetCount(); i++) EXPECT_TRUE(a[i] == "zero");

  a.RemoveAll();
  for (const char* s : {"a", "b", "c", "d", "e"}) a.Add(SStringA(s));
  // The contents go a X b c d e, then "end" is appended because 99 is past the end. Removing 2
  // from position 3 drops c and d; a count running past the end drops only "end"; and position 4
  // of four elements fails.
  EXPECT_TRUE(a.InsertAt(1, SStringA("X")));
  EXPECT_TRUE(a.InsertAt(99, SStringA("end")));
  EXPECT_TRUE(a.RemoveAt(3, 2));
  EXPECT_TRUE(a.RemoveAt(4, 100));
  EXPECT_FALSE(a.RemoveAt(4));
  std::string joined;
  for (size_t i = 0; i < a.GetCount(); i++) joined += a[i].c_str();
  EXPECT_EQ(joined, "aXbe");

  // The copy owns its own strings, so changing a leaves it alone.
  SArray<SStringA> copy(a);
  a[0] = "changed";
  EXPECT_TRUE(copy[0] == "a");
}

TEST(SplitString, SkipsEmptyPiecesAndCountsWhatWasThere) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a,b,,c", {"a", "b", "c"}},
      {",,,", {}},
      {"abc", {"abc"}},
      {"", {}},
      {",a,", {"a"}},
      {"\xC3\xA9,\xE2\x82\xAC", {"\xC3\xA9", "\xE2\x82\xAC"}},
  };
  for (const Case& c : cases) {
    SArray<SStringA> parts;
    parts.Add(SStringA("before"));
    // Pieces are appended after "before", and the return is the array's count afterwards, not the
    // number of pieces. Empty pieces between, before or after separators are skipped.
    unsigned long n = SplitString(SStringA(c.text), ',', parts);
    ASSERT_EQ(n, c.pieces.size() + 1) << c.text;
    for (size_t i = 0; i < c.pieces.size(); i++) EXPECT_EQ(std::string(parts[i + 1].c_str()), c.pieces[i]);
  }
  SArray<SStringW> wparts;
  // Splitting on backslashes gives a, the middle piece and b, and the empty piece between the two
  // backslashes is skipped. The array starts empty, so the count is 3.
  EXPECT_EQ(SplitString(SStringW(L"a\\\u00E9\\\\b"), L'\\', wparts), 3ul);
  EXPECT_TRUE(wparts[1] == L"\u00E9");
}

SStringW Key(int i) {
  SStringW k;
  k.Format(L"attr%d", i);
  return k;
}

TEST(SMap, GrowsThroughThePrimeSizes) {
  SMap<SStringW, SStringW> m;
  EXPECT_EQ(m.GetHashTableSize(), 17u);
  // The steps show the table moves to the next size once entries pass 2.25 per bin: 17 × 2.25 =
  // 38.25, so the 39th entry grows it to 53; 53 × 2.25 = 119.25, so the 120th goes to 163; and 163
  // × 2.25 = 366.75, so the 367th goes to 521.
  const struct {
    int count;
    unsigned bins;
  } steps[] = {{38, 17}, {39, 53}, {119, 53}, {120, 163}, {366, 163}, {367, 521}};
  int added = 0;
  for (auto step : steps) {
    for (; added < step.count; added++) ASSERT_NE(m.SetAt(Key(added), Key(added + 1000)), nullptr);
    EXPECT_EQ(m.GetHashTableSize(), step.bins) << step.count;
  }
  for (int i = 0; i < added; i++) {
    SStringW v;
    ASSERT_TRUE(m.Lookup(Key(i), v)) << "key " << i;
    EXPECT_TRUE(v == Key(i + 1000));
  }
  EXPECT_EQ(m.GetCount(), (size_t)added);

  // iteration visits every entry once
  std::set<std::wstring> seen;
  // GetNext advances pos and returns the entry; a null position ends the walk.
  for (SPOSITION pos = m.GetStartPosition(); pos;) seen.insert(m.GetNext(pos)->m_key.c_str());
  EXPECT_EQ(seen.size(), (size_t)added);

  // shrinking below a quarter load picks a smaller size; emptying returns to 17 bins
  for (int i = 0; i < added - 30; i++) ASSERT_TRUE(m.RemoveKey(Key(i)));
  EXPECT_LT(m.GetHashTableSize(), 521u);
  for (int i = added - 30; i < added; i++) ASSERT_TRUE(m.RemoveKey(Key(i)));
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.GetHashTableSize(), 17u);
  EXPECT_FALSE(m.RemoveKey(Key(0)));
  // operator[] inserts a key that is missing.
  m[Key(1)] = L"again";
  EXPECT_TRUE(m.Lookup(Key(1))->m_value == L"again");
}

TEST(SMap, KeysAreExactAndValuesReplace) {
  SMap<SStringW, SStringW> m;
  SStringW out(L"untouched");
  // A failed Lookup leaves the out value as it was.
  EXPECT_FALSE(m.Lookup(SStringW(L"x"), out));
  EXPECT_TRUE(out == L"untouched");
  m.SetAt(SStringW(L"Name"), SStringW(L"1"));
  m.SetAt(SStringW(L"name"), SStringW(L"2"));
  m.SetAt(SStringW(L""), SStringW(L"empty"));
  // Keys compare case-sensitively and the empty string is a key like any other. Setting an
  // existing key replaces its value without adding an entry, which leaves three entries.
  m.SetAt(SStringW(L"Name"), SStringW(L"3"));
  EXPECT_EQ(m.GetCount(), 3u);
  ASSERT_TRUE(m.Lookup(SStringW(L"Name"), out));
  EXPECT_TRUE(out == L"3");
  ASSERT_TRUE(m.Lookup(SStringW(L"name"), out));
  EXPECT_TRUE(out == L"2");
  ASSERT_TRUE(m.Lookup(SStringW(L""), out));
  EXPECT_TRUE(out == L"empty");

  SMap<int, int> ints;
  // Negative ints work as keys too.
  for (int i = -50; i < 50; i++) ints[i] = i * 2;
  EXPECT_EQ(ints[-7], -14);
  EXPECT_EQ(ints.GetCount(), 100u);
}

struct Counted : TObjRefImpl<IObjRef> {
  explicit Counted(int* gone) : gone(gone) {}
  ~Counted() override { ++*gone; }
  int* gone;
};

TEST(ObjRef, CountStartsAtOneAndTheLastReleaseDeletes) {
  int gone = 0;
  Counted* c = new Counted(&gone);
  // The creator's count of 1 plus this AddRef.
  EXPECT_EQ(c->AddRef(), 2);
  EXPECT_EQ(c->Release(), 1);
  {
    // p and q each add one, giving 3; the AddRef makes 4 and the Release takes it back. Leaving
    // the scope gives back p's and q's references, returning the count to 1.
    SAutoRefPtr<IObjRef> p(c);  // adds a reference
    SAutoRefPtr<IObjRef> q = p;
    EXPECT_EQ(c->AddRef(), 4);
    c->Release();
  }
  EXPECT_EQ(gone, 0);
  // The count reaching 0 deletes the object, which increments gone.
  EXPECT_EQ(c->Release(), 0);
  EXPECT_EQ(gone, 1);

  int gone2 = 0;
  SAutoRefPtr<IObjRef> holder;
  holder.Attach(new Counted(&gone2));  // takes over the first reference
  // Taking &holder releases what it holds before handing out the slot, so the first object is
  // already gone.
  IObjRef** slot = &holder;            // an out parameter gives the held reference back first
  EXPECT_EQ(gone2, 1);
  *slot = new Counted(&gone2);
  // The object written through slot keeps its maker's reference inside holder; setting holder to
  // null releases it, which is the second destruction.
  holder = nullptr;
  EXPECT_EQ(gone2, 2);
}

// Records each count instead of freeing itself, so a case can read how a holder treated it; it
// starts with its maker's reference, which the case keeps.
struct Tally final : IObjRef {
  long AddRef() override {
    ++adds;
    return Refs();
  }
  long Release() override {
    ++releases;
    // Reaching zero only counts a final release, because these objects live on the stack and must
    // not be deleted.
    if (Refs() == 0) OnFinalRelease();
    return Refs();
  }
  void OnFinalRelease() override { ++finals; }
  // The 1 is the maker's reference, so Refs shows how many live holders there are beyond it.
  long Refs() const { return 1 + adds - releases; }
  long adds = 0;
  long releases = 0;
  int finals = 0;
};

TEST(ObjRef, MoveAssignmentHandsTheReferenceOver) {
  Tally old, moved;
  {
    // Each holder adds one on construction, so old and moved both start at 2.
    SAutoRefPtr<IObjRef> dst(&old), src(&moved);
    // dst releases old once and takes moved's reference as it is, and src is left empty.
    dst = std::move(src);
    EXPECT_EQ(dst.get(), &moved);
    EXPECT_EQ(src.get(), nullptr);
    EXPECT_EQ(old.releases, 1);  // the one dst held, given back once
    EXPECT_EQ(old.Refs(), 1);
    EXPECT_EQ(moved.adds, 1);  // src's reference, kept without another
    EXPECT_EQ(moved.releases, 0);
  }
  // Leaving the scope releases moved through dst only; the emptied src gives nothing back.
  EXPECT_EQ(moved.releases, 1);
  EXPECT_EQ(moved.Refs(), 1);

  Tally self;
  {
    SAutoRefPtr<IObjRef> p(&self);
    SAutoRefPtr<IObjRef>& same = p;  // a self-move keeps what it holds
    // Binding through a reference turns this into a self-move, which must neither release nor drop
    // the held object.
    p = std::move(same);
    EXPECT_EQ(p.get(), &self);
    EXPECT_EQ(self.releases, 0);
    EXPECT_EQ(self.Refs(), 2);
  }
  EXPECT_EQ(self.Refs(), 1);
  EXPECT_EQ(old.finals + moved.finals + self.finals, 0);
}

TEST(ObjRef, ErasingFromAVectorReleasesOnlyTheErased) {
  // Erasing moves the later holders down one place by move assignment.
  for (size_t erased = 0; erased < 4; erased++) {
    SCOPED_TRACE("erased " + std::to_string(erased));
    Tally objs[4];
    {
      std::vector<SAutoRefPtr<IObjRef>> v;
      // emplace_back builds each holder from the raw pointer, adding one reference per object.
      for (Tally& o : objs) v.emplace_back(&o);
      v.erase(v.begin() + static_cast<std::ptrdiff_t>(erased));
      ASSERT_EQ(v.size(), 3u);
      size_t at = 0;
      for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(objs[i].adds, 1) << "object " << i;
        if (i == erased) {
          EXPECT_EQ(objs[i].releases, 1) << "object " << i;
          continue;
        }
        EXPECT_EQ(v[at++].get(), &objs[i]) << "object " << i;
        // A survivor holds the maker's reference plus the vector's.
        EXPECT_EQ(objs[i].Refs(), 2) << "object " << i;
      }
    }
    for (const Tally& o : objs) {
      // Destroying the vector gives back every survivor's reference, and no object reaches a final
      // release.
      EXPECT_EQ(o.Refs(), 1);
      EXPECT_EQ(o.finals, 0);
    }
  }
}

}  // namespace
