/*
 * Tests the narrow and wide string classes. It checks how lengths and indexes outside the text are
 * clamped, and edits at both widths, including edits whose text comes from the string itself. It
 * also checks case handling and comparison, raw buffer access with explicit lengths, formatting
 * and operators, and code page conversion. Results are read back through Bytes and Wide, so
 * embedded NULs and cut lengths show up in comparisons.
 */
#include <gtest/gtest.h>
#include <nollia4.h>

#include <string>

using namespace KUVO;

namespace {

// Copies exactly GetLength() units instead of stopping at a NUL, so a wrong stored length is
// visible.
std::string Bytes(const SStringA& s) { return std::string(s.c_str(), (size_t)s.GetLength()); }
std::wstring Wide(const SStringW& s) { return std::wstring(s.c_str(), (size_t)s.GetLength()); }

// "héllo€" : é is two bytes, € three.
const char kU8[] = "h\xC3\xA9llo\xE2\x82\xAC";
// Six wide units for the same text as kU8: é sits at index 1 and € at index 5.
const wchar_t kW[] = L"h\u00E9llo\u20AC";

TEST(SString, LengthIsClampedToTheText) {
  struct Case {
    const char* text;
    int len;
    std::string want;
  };
  // Lengths are counted in bytes. With 2 the cut lands inside é, giving "h\xC3". −1 takes the
  // whole text, and 100 clamps to the text's 9 bytes. A null pointer gives empty, and a NUL ends
  // "ab\0cd" after 2 bytes. Each case goes through the constructor, Assign2 and AppendStr.
  const Case cases[] = {
      {kU8, -1, kU8}, {kU8, 2, "h\xC3"}, {kU8, 100, kU8}, {kU8, 0, ""}, {nullptr, 5, ""}, {"ab\0cd", 5, "ab"},
  };
  for (const Case& c : cases) {
    SStringA a(c.text, c.len);
    EXPECT_EQ(Bytes(a), c.want) << c.len;
    SStringA b;
    b.Assign2(c.text, c.len);
    EXPECT_EQ(Bytes(b), c.want) << c.len;
    SStringA d("x");
    d.AppendStr(c.text, c.len);
    EXPECT_EQ(Bytes(d), "x" + c.want) << c.len;
  }
  struct WCase {
    const wchar_t* text;
    int len;
    std::wstring want;
  };
  // A negative length other than −1 (here −7) also takes the whole text.
  const WCase wcases[] = {{kW, 2, L"h\u00E9"}, {kW, -7, kW}, {kW, 1000, kW}, {nullptr, 3, L""}};
  for (const WCase& c : wcases) {
    EXPECT_EQ(Wide(SStringW(c.text, c.len)), c.want) << c.len;
  }
  EXPECT_EQ(Bytes(SStringA('z', 3)), "zzz");
  EXPECT_EQ(Wide(SStringW(L'\u00E9', 2)), L"\u00E9\u00E9");
  // A negative repeat count yields an empty string.
  EXPECT_TRUE(SStringA('z', -1).IsEmpty());
}

TEST(SString, IndexesOutsideTheTextTouchNothing) {
  SStringW w(kW);
  // Reading outside [0, length) returns 0. SetAt at −1 or at 6 (the length) changes nothing.
  EXPECT_EQ(w.GetAt(-1), 0);
  EXPECT_EQ(w.GetAt(w.GetLength()), 0);
  EXPECT_EQ(w.GetAt(1), L'\u00E9');
  w.SetAt(-1, L'x');
  w.SetAt(6, L'x');
  EXPECT_EQ(Wide(w), kW);
  w.SetAt(5, L'!');
  EXPECT_EQ(Wide(w), L"h\u00E9llo!");

  struct Case {
    int index;
    int count;
    const char* want;
  };
  // Delete returns the new length. A negative index starts at 0: (−3,2) removes "ab". A count past
  // the end stops at it. An index at or past the length, or a count of zero or less, deletes
  // nothing.
  const Case deletes[] = {{-3, 2, "cdef"},  {4, 100, "abcd"},  {6, 1, "abcdef"}, {100, 1, "abcdef"},
                          {2, 0, "abcdef"}, {2, -4, "abcdef"}, {1, 2, "adef"}};
  for (const Case& c : deletes) {
    SStringA a("abcdef");
    EXPECT_EQ(a.Delete(c.index, c.count), (int)strlen(c.want));
    EXPECT_EQ(Bytes(a), c.want) << c.index << "," << c.count;
  }
  // The insert index is clamped to [0, length]: −5 acts as 0 and 99 as 3. The return is the new
  // length, 5.
  const Case inserts[] = {{-5, 0, "XYabc"}, {1, 0, "aXYbc"}, {3, 0, "abcXY"}, {99, 0, "abcXY"}};
  for (const Case& c : inserts) {
    SStringA a("abc");
    EXPECT_EQ(a.Insert(c.index, "XY"), 5);
    EXPECT_EQ(Bytes(a), c.want) << c.index;
    SStringA b("abc");
    b.InsertChar(c.index, 'X');
    EXPECT_EQ(b.GetLength(), 4);
  }

  SStringA s("abcdef");
  // Left(−1) is empty. Mid(−2,2) starts at 0 and gives "ab". Counts past the end clamp to it.
  EXPECT_EQ(Bytes(s.Left(-1)), "");
  EXPECT_EQ(Bytes(s.Left(99)), "abcdef");
  EXPECT_EQ(Bytes(s.Right(2)), "ef");
  EXPECT_EQ(Bytes(s.Right(99)), "abcdef");
  EXPECT_EQ(Bytes(s.Mid(4)), "ef");
  EXPECT_EQ(Bytes(s.Mid(-2, 2)), "ab");
  EXPECT_EQ(Bytes(s.Mid(10, 2)), "");
  EXPECT_EQ(Bytes(s.Mid(2, 100)), "cdef");

  EXPECT_EQ(s.Find("cd"), 2);
  EXPECT_EQ(s.Find("cd", 3), -1);
  // A negative start searches from 0. An empty needle found at the length returns 6. A start past
  // the end, or a null needle, gives −1.
  EXPECT_EQ(s.Find("cd", -9), 2);
  EXPECT_EQ(s.Find("ef", 4), 4);
  EXPECT_EQ(s.Find("", 6), 6);
  EXPECT_EQ(s.Find("a", 7), -1);
  EXPECT_EQ(s.Find((const char*)nullptr), -1);
  EXPECT_EQ(s.FindChar('f', 100), -1);
  // Returns the last match: the second '/' in "a/b/c" is at 3.
  EXPECT_EQ(SStringA("a/b/c").ReverseFind('/'), 3);
  EXPECT_EQ(SStringW(kW).ReverseFind(L'\u20AC'), 5);
}

TEST(SString, EditingBothWidths) {
  SStringW w(L"\u00E9a\u00E9a\u00E9");
  // Replace returns the number of replacements. Each é becomes two units, so the length goes from
  // 5 to 8. An empty or null needle changes nothing, and a null replacement removes every match.
  EXPECT_EQ(w.Replace(L"\u00E9", L"\u4E2D\u6587"), 3);
  EXPECT_EQ(Wide(w), L"\u4E2D\u6587a\u4E2D\u6587a\u4E2D\u6587");
  EXPECT_EQ(w.Replace(L"\u4E2D\u6587", L""), 3);
  EXPECT_EQ(Wide(w), L"aa");
  EXPECT_EQ(w.Replace(L"", L"x"), 0);
  EXPECT_EQ(w.Replace(nullptr, L"x"), 0);
  EXPECT_EQ(w.Replace(L"a", nullptr), 2);
  EXPECT_TRUE(w.IsEmpty());

  SStringA a("a.b.c");
  // ReplaceChar and Remove both return how many characters they touched.
  EXPECT_EQ(a.ReplaceChar('.', '/'), 2);
  EXPECT_EQ(a.Remove('/'), 2);
  EXPECT_EQ(Bytes(a), "abc");

  // text taken from the string itself while it grows
  SStringA self("abcdefghijklmnopqrstuvwxyz");
  // The source points into the very buffer being grown or shrunk. The expected results hold the
  // text as it was before the edit.
  self.Insert(0, self.c_str());
  EXPECT_EQ(Bytes(self), "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
  self.Assign(self.c_str() + 50);
  EXPECT_EQ(Bytes(self), "yz");
  self.AppendStr(self.c_str(), -1);
  EXPECT_EQ(Bytes(self), "yzyz");

  // The leading U+3000, space, tab, CR and LF are all trimmed as blanks, and the inner space
  // stays.
  SStringW t(L"\u3000 \t x y \r\n");
  t.TrimBlank();
  EXPECT_EQ(Wide(t), L"x y");
  SStringA u("--a-b--");
  u.TrimLeft('-');
  EXPECT_EQ(Bytes(u), "a-b--");
  u.Trim('-');
  EXPECT_EQ(Bytes(u), "a-b");
  SStringA blanks("   ");
  blanks.TrimBlank();
  EXPECT_TRUE(blanks.IsEmpty());

  SStringW src(kW);
  SStringW dst(L"old");
  IStringW* iface = &dst;
  // Copy through the interface replaces the text. Copying onto itself leaves it unchanged.
  iface->Copy(&src);
  EXPECT_EQ(Wide(dst), kW);
  iface->Copy(iface);
  EXPECT_EQ(Wide(dst), kW);
}

TEST(SString, CaseHandling) {
  SStringA a(
      "\xC3\xA4"
      "bC");  // äbC: the UTF-8 bytes must survive
  // Narrow case mapping touches only ASCII letters and leaves the two UTF-8 bytes of ä unchanged.
  // The wide string below maps ä and α as well.
  a.MakeUpper();
  EXPECT_EQ(Bytes(a),
            "\xC3\xA4"
            "BC");
  a.MakeLower();
  EXPECT_EQ(Bytes(a),
            "\xC3\xA4"
            "bc");

  SStringW w(L"\u00E4b\u03B1");
  w.MakeUpper();
  EXPECT_EQ(Wide(w), L"\u00C4B\u0391");
  EXPECT_EQ(w.CompareNoCase(L"\u00E4b\u03B1"), 0);
  EXPECT_NE(w.Compare(L"\u00E4b\u03B1"), 0);
  EXPECT_LT(SStringA("a").Compare("b"), 0);
  EXPECT_GT(SStringA("\xC3\xA9").Compare("z"), 0);  // compared as unsigned bytes
  // An empty string compares equal to a null pointer.
  EXPECT_EQ(SStringA("").Compare(nullptr), 0);

  struct Case {
    const wchar_t* text;
    const wchar_t* part;
    BOOL noCase;
    bool starts;
    bool ends;
  };
  // Case-sensitive matching fails on "BJS" versus "bjs". A part longer than the text matches
  // neither end. An empty part matches both ends, and a null part matches neither.
  const Case cases[] = {
      {L"main.BJS", L"bjs", FALSE, false, false}, {L"main.BJS", L"bjs", TRUE, false, true},
      {L"main.bjs", L"MAIN", TRUE, true, false},  {L"js", L"main.js", TRUE, false, false},
      {L"abc", L"", FALSE, true, true},           {L"abc", nullptr, FALSE, false, false},
  };
  for (const Case& c : cases) {
    SStringW s(c.text);
    EXPECT_EQ(s.StartsWith(c.part, c.noCase), c.starts) << Wide(s);
    EXPECT_EQ(s.EndsWith(c.part, c.noCase), c.ends) << Wide(s);
  }
}

TEST(SString, BuffersAndLengths) {
  SStringA a("xy");
  // GetBuffer leaves the length at 2 until ReleaseBuffer. ReleaseBuffer(−1) measures up to the
  // first NUL, giving 10.
  char* p = a.GetBuffer(10);
  EXPECT_EQ(a.GetLength(), 2);
  strcpy(p, "0123456789");
  a.ReleaseBuffer(-1);
  EXPECT_EQ(Bytes(a), "0123456789");
  a.GetBuffer(0);
  // GetBuffer(0) keeps the existing bytes, so ReleaseBuffer(4) keeps "0123".
  a.ReleaseBuffer(4);
  EXPECT_EQ(Bytes(a), "0123");
  a.ReleaseBuffer(1 << 30);  // no further than the buffer
  EXPECT_LE(a.GetLength(), 64);

  SStringW w;
  // The length becomes 3 at once. ReleaseBuffer(−1) then rescans to the NUL at index 1, leaving
  // length 1.
  wchar_t* q = w.GetBufferSetLength(3);
  EXPECT_EQ(w.GetLength(), 3);
  q[0] = L'\u00E9';
  q[1] = 0;
  w.ReleaseBuffer(-1);
  EXPECT_EQ(Wide(w), L"\u00E9");
  // A negative length empties the string. c_str still yields "", and the private data stays
  // allocated.
  w.SetLength(-4);
  EXPECT_TRUE(w.IsEmpty());
  EXPECT_STREQ(w.c_str(), L"");
  EXPECT_NE(w.GetPrivData(), nullptr);
}

TEST(SString, FormatAndOperators) {
  SStringA a;
  EXPECT_TRUE(a.Format("%s/%d", "dir", 42));
  EXPECT_EQ(Bytes(a), "dir/42");
  // The 1000-character argument forces growth, giving 6 + 1 + 1000 = 1007.
  a.AppendFormat("-%s", std::string(1000, 'x').c_str());
  EXPECT_EQ(a.GetLength(), 6 + 1 + 1000);

  SStringW w;
  EXPECT_TRUE(w.Format(L"%ls:%d", L"\u00E9\u20AC", 7));
  EXPECT_EQ(Wide(w), L"\u00E9\u20AC:7");
  std::wstring big(5000, L'\u4E2D');
  EXPECT_TRUE(w.Format(L"<%ls>", big.c_str()));
  // 5000 units plus the two brackets.
  EXPECT_EQ(w.GetLength(), 5002);

  SStringA s = SStringA("a") + "b" + 'c' + SStringA("d");
  EXPECT_EQ(Bytes(s), "abcd");
  EXPECT_TRUE(s == "abcd");
  EXPECT_TRUE("abcd" == s);
  EXPECT_TRUE(SStringA("abc") < SStringA("abd"));
  EXPECT_TRUE(SStringA("ab") < SStringA("abc"));
  EXPECT_TRUE(SStringA("ab\0x", 4) == SStringA("ab"));  // a length never reaches past the text
  SStringA nul("abxx");
  // The NUL sits inside a length of 4, so equality with "ab" fails: comparison follows the stored
  // length.
  nul.SetAt(2, 0);
  EXPECT_FALSE(nul == SStringA("ab"));
  EXPECT_FALSE(nul == "ab");

  SStringW x = L'\u00E9' + SStringW(L"a") + L"b";
  EXPECT_EQ(Wide(x), L"\u00E9ab");

  SStringA moved(std::move(s));
  EXPECT_EQ(Bytes(moved), "abcd");
  SStringA copy;
  copy = moved;
  EXPECT_EQ(copy, moved);
}

TEST(SStrCpCvt, RoundTripsUtf8AndWide) {
  const char u8[] = "h\xC3\xA9llo\xE2\x82\xAC\xF0\x9F\x98\x80";  // ends with U+1F600
  // Conversions round-trip byte for byte, including the four-byte sequence at the end.
  SStringW w = SStrCpCvt::CvtA2W(SStringA(u8), CP_UTF8);
  EXPECT_EQ(Wide(w), L"h\u00E9llo\u20AC\U0001F600");
  EXPECT_EQ(Bytes(SStrCpCvt::CvtW2A(w, CP_UTF8)), u8);
  EXPECT_EQ(Bytes(SStrCpCvt::CvtA2A(SStringA(u8), CP_UTF8, CP_UTF8)), u8);
  EXPECT_EQ(Bytes(SStrCpCvt::CvtA2A(SStringA(u8), CP_UTF8, CP_ACP)), u8);  // the system page is UTF-8
  // An empty input converts to an empty string.
  EXPECT_TRUE(SStrCpCvt::CvtA2W(SStringA(), CP_UTF8).IsEmpty());
  // a lone lead byte still converts to something, never past the text
  SStringW partial = SStrCpCvt::CvtA2W(SStringA(u8, 2), CP_UTF8);
  // "h\xC3" ends in a lone lead byte. The 'h' must still come out first.
  EXPECT_GE(partial.GetLength(), 1);
  EXPECT_EQ(partial.GetAt(0), L'h');
}

}  // namespace
