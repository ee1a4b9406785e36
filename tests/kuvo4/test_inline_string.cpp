#include <kuvo4/TInlineString.h>

#include <string>

#include "helpers.h"

using namespace KUVO;

namespace {

typedef TInlineString<8> Text8;  // up to seven characters in place

std::wstring Of(const Text8& t) { return std::wstring(t.c_str(), t.size()); }

// Texts of every length around the room in place, set over short and long ones, and texts taken
// from the string itself (all of it or a part).
TEST(InlineString, AssignKeepsEveryLengthAndItsOwnParts) {
  const std::wstring texts[] = {L"", L"a", L"abcdef", L"abcdefg", L"abcdefgh", L"abcdefghijklmnopqrstuvwxyz"};
  for (const std::wstring& before : texts)
    for (const std::wstring& after : texts) {
      Text8 t(before.c_str());
      EXPECT_EQ(Of(t), before);
      t.assign(after.c_str());
      EXPECT_EQ(Of(t), after) << std::string(before.begin(), before.end()) << " then "
                              << std::string(after.begin(), after.end());
      EXPECT_EQ(t.c_str()[t.size()], 0);
      t.assign(t.c_str());
      EXPECT_EQ(Of(t), after);
      if (after.size() > 2) {
        t.assign(t.c_str() + 2);
        EXPECT_EQ(Of(t), after.substr(2));
      }
      t.assign(nullptr);
      EXPECT_EQ(Of(t), L"");
      EXPECT_TRUE(t.empty());
    }
}

}  // namespace
