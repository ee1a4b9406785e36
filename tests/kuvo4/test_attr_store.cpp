#include <kuvo4/SAttrStore.h>

#include <string>
#include <vector>

#include "helpers.h"

using namespace KUVO;

namespace {

std::wstring Value(const SAttrStore& store, const std::wstring& name) {
  const SObjectAttr* a = store.Find(name.c_str(), name.size());
  return a ? std::wstring(a->value.c_str(), a->value.size()) : L"<none>";
}

std::vector<std::wstring> Names(const SAttrStore& store) {
  std::vector<std::wstring> names;
  for (const SObjectAttr& a : store) names.emplace_back(a.name.c_str(), a.name.size());
  return names;
}

void Set(SAttrStore& store, const std::wstring& name, const std::wstring& value) {
  store.Set(name.c_str(), name.size(), value.c_str(), value.size());
}

struct AttrStoreTest : ::testing::Test {
  SAttrStore store;
};

TEST_F(AttrStoreTest, KeepsOrderAndValuesAcrossGrowth) {
  std::vector<std::wstring> expected;
  for (int i = 0; i < 40; i++) {
    std::wstring name = i % 4 == 0 ? L"n" + std::to_wstring(i) : std::wstring(i + 1, L'a' + i % 26);
    Set(store, name, std::wstring(i * 3, L'0' + i % 10));
    expected.push_back(name);
    // Every attribute so far still answers its own value.
    for (int j = 0; j <= i; j++)
      ASSERT_EQ(Value(store, expected[j]), std::wstring(j * 3, L'0' + j % 10)) << i << " " << j;
  }
  EXPECT_EQ(Names(store), expected);
  EXPECT_EQ(store.size(), 40u);
  EXPECT_EQ(Value(store, L"missing"), L"<none>");
}

// Names and values of every length up to past the longest copied without the library, each
// character different, so that a piece copied from or to the wrong place shows.
TEST_F(AttrStoreTest, TextsOfEveryLengthKeepEachCharacter) {
  auto text = [](size_t size, wchar_t first) {
    std::wstring t;
    for (size_t i = 0; i < size; i++) t += (wchar_t)(first + i);
    return t;
  };
  for (size_t size = 0; size <= 40; size++) Set(store, L"x" + text(size, L'A'), text(size, L'0'));
  for (size_t size = 0; size <= 40; size++) {
    const std::wstring name = L"x" + text(size, L'A');
    const SObjectAttr* a = store.Find(name.c_str(), name.size());
    ASSERT_TRUE(a) << size;
    EXPECT_EQ(std::wstring(a->name.c_str()), name) << size;  // NUL-terminated too
    EXPECT_EQ(std::wstring(a->value.c_str()), text(size, L'0')) << size;
    EXPECT_EQ(a->value.size(), size);
  }
}

TEST_F(AttrStoreTest, SettingAgainShrinksInPlaceAndGrowsAnew) {
  Set(store, L"id", L"12");
  Set(store, L"pos", L"1,2,3,4");
  Set(store, L"custom", L"x");
  struct Step {
    const wchar_t* name;
    std::wstring value;
  } steps[] = {
      {L"pos", L"1,2"},                     // shorter: in place
      {L"pos", std::wstring(300, L'p')},    // longer than the room
      {L"custom", L""},                     // empty
      {L"custom", std::wstring(20, L'c')},  // longer again
      {L"id", L"7"},
  };
  for (const Step& s : steps) {
    Set(store, s.name, s.value);
    EXPECT_EQ(Value(store, s.name), s.value) << s.name;
  }
  EXPECT_EQ(Names(store), (std::vector<std::wstring>{L"id", L"pos", L"custom"}));
  EXPECT_EQ(Value(store, L"pos"), std::wstring(300, L'p'));
  EXPECT_EQ(Value(store, L"custom"), std::wstring(20, L'c'));
}

// A text kept by the store may be set again as another attribute's name or value, or as its
// own, even when that makes the block move.
TEST_F(AttrStoreTest, ItsOwnTextsMayBeSetAgain) {
  Set(store, L"a", L"first-value");
  Set(store, L"long", std::wstring(200, L'l'));
  for (int i = 0; i < 6; i++) {
    const SObjectAttr* a = store.Find(L"a", 1);
    ASSERT_NE(a, nullptr);
    // A new attribute named after the kept value, holding the long text (room runs out).
    const SObjectAttr* l = store.Find(L"long", 4);
    std::wstring name = std::wstring(a->value.c_str()) + std::to_wstring(i);
    store.Set(name.c_str(), name.size(), l->value.c_str(), l->value.size());
    EXPECT_EQ(Value(store, name), std::wstring(200, L'l'));
    // A value set from itself, and one set from a part of itself.
    a = store.Find(L"a", 1);
    store.Set(L"a", 1, a->value.c_str(), a->value.size());
    EXPECT_EQ(Value(store, L"a"), L"first-value");
    l = store.Find(L"long", 4);
    store.Set(L"long", 4, l->value.c_str() + 100, 100);
    EXPECT_EQ(Value(store, L"long"), std::wstring(100, L'l'));
    Set(store, L"long", std::wstring(200, L'l'));
  }
  // The common names read back like any other.
  Set(store, L"name", L"n");
  Set(store, L"text", L"t");
  EXPECT_EQ(Value(store, L"name"), L"n");
  EXPECT_EQ(Value(store, L"text"), L"t");
  EXPECT_EQ(store.size(), 10u);
}

// Known names are set, found and set again like any other, beside names that look like them.
TEST_F(AttrStoreTest, KnownNamesAndTheirLookAlikes) {
  const std::vector<std::wstring> names = {L"pos",     L"po",      L"id",      L"ix",      L"Id",     L"text",
                                           L"texts",   L"tip",     L"top",     L"name",    L"nama",   L"skin",
                                           L"alpha",   L"alpho",   L"layer",   L"title",   L"enable", L"enablE",
                                           L"visible", L"checked", L"checker", L"visiblex"};
  for (int round = 0; round < 3; round++)
    for (size_t i = 0; i < names.size(); i++) Set(store, names[i], std::to_wstring(round * 100 + i));
  EXPECT_EQ(Names(store), names);
  for (size_t i = 0; i < names.size(); i++) EXPECT_EQ(Value(store, names[i]), std::to_wstring(200 + i)) << i;
  EXPECT_EQ(Value(store, L"p"), L"<none>");
  EXPECT_EQ(Value(store, L"chec"), L"<none>");
}

TEST(AttrName, KnownNamesAreToldByLengthAndLetters) {
  struct Case {
    const wchar_t* name;
    SAttrName::Known known;
  } cases[] = {
      {L"id", SAttrName::kId},         {L"pos", SAttrName::kPos},          {L"tip", SAttrName::kTip},
      {L"name", SAttrName::kName},     {L"text", SAttrName::kText},        {L"skin", SAttrName::kSkin},
      {L"alpha", SAttrName::kAlpha},   {L"layer", SAttrName::kLayer},      {L"title", SAttrName::kTitle},
      {L"enable", SAttrName::kEnable}, {L"visible", SAttrName::kVisible},  {L"checked", SAttrName::kChecked},
      {L"", SAttrName::kOther},        {L"i", SAttrName::kOther},          {L"ie", SAttrName::kOther},
      {L"pot", SAttrName::kOther},     {L"tix", SAttrName::kOther},        {L"nam", SAttrName::kOther},
      {L"texT", SAttrName::kOther},    {L"skim", SAttrName::kOther},       {L"alphax", SAttrName::kOther},
      {L"Layer", SAttrName::kOther},   {L"titl\u00e9", SAttrName::kOther}, {L"enablf", SAttrName::kOther},
      {L"visibl", SAttrName::kOther},  {L"checkex", SAttrName::kOther},    {L"checkedx", SAttrName::kOther},
      {L"xd", SAttrName::kOther},      {L"qos", SAttrName::kOther},        {L"tame", SAttrName::kOther},
      {L"sext", SAttrName::kOther},    {L"nkin", SAttrName::kOther},       {L"lipha", SAttrName::kOther},
      {L"ayer", SAttrName::kOther},    {L"aitle", SAttrName::kOther},      {L"cisible", SAttrName::kOther},
      {L"vhecked", SAttrName::kOther}, {L"eisible", SAttrName::kOther},    {L"tos", SAttrName::kOther},
  };
  for (const Case& c : cases) {
    std::wstring name = c.name;
    EXPECT_EQ(SAttrName::Of(name.c_str(), name.size()), c.known) << std::string(name.begin(), name.end());
  }
  // The lengths decide: a known name's letters inside a longer text are not the name.
  EXPECT_EQ(SAttrName::Of(L"pos=1", 3), SAttrName::kPos);
  EXPECT_EQ(SAttrName::Of(L"position", 8), SAttrName::kOther);
}

}  // namespace
