/*
 * Tests marplo's code-page conversions, environment variables and per-thread state. to_wide and
 * to_utf8 use the two-call pattern: first a null buffer to learn the size, then a conversion into
 * a buffer of exactly that size, which must return the same count. The tables cover ill-formed
 * UTF-8 decoding to U+FFFD, encoding of wide values that are not Unicode scalars, round trips that
 * count the terminator, and the last-error code for each failure. Later tests check the Win32 size
 * rules for environment variables, and that thread ids and the last error are per thread while the
 * Interlocked calls stay atomic across threads.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "marplo.h"

namespace {

// Callers pass the explicit string size, so no terminator is counted or added; a len of -1 would
// add one.
std::wstring to_wide(const std::string& s, int len) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), len, nullptr, 0);
  EXPECT_GT(n, 0);
  std::wstring out(size_t(n), L'\0');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, s.c_str(), len, &out[0], n), n);
  return out;
}

std::string to_utf8(const std::wstring& w, int len) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), len, nullptr, 0, nullptr, nullptr);
  EXPECT_GT(n, 0);
  std::string out(size_t(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, w.c_str(), len, &out[0], n, nullptr, nullptr), n);
  return out;
}

// R is U+FFFD. A cut-off sequence becomes one R for the whole prefix ("\xE2\x82" then 'A' gives R,
// A), while the overlong, surrogate and above-range rows expect one R per byte, e.g. four bytes
// give four R.
TEST(CodePage, DecodesUtf8AndReplacesIllFormedInput) {
  const wchar_t R = 0xFFFD;
  struct Case {
    const char* name;
    std::string in;
    std::wstring out;
  };
  const Case cases[] = {
      {"ascii", "abc", L"abc"},
      {"two three four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", std::wstring{0xE9, 0x20AC, 0x1F600}},
      {"embedded nul kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"stray byte",
       "a\xFF"
       "b",
       std::wstring{L'a', R, L'b'}},
      {"truncated at end", "x\xC3", std::wstring{L'x', R}},
      {"truncated before ascii",
       "\xE2\x82"
       "A",
       std::wstring{R, L'A'}},
      {"overlong", "\xC0\xAF", std::wstring{R, R}},
      {"encoded surrogate", "\xED\xA0\x80", std::wstring{R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", std::wstring{R, R, R, R}},
      {"lone continuation", "\x80z", std::wstring{R, L'z'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_wide(c.in, int(c.in.size())), c.out);
  }
}

// Any wide value that is not a scalar (surrogates, values above 0x10FFFF, negative values) is
// expected to encode as EF BF BD, the UTF-8 form of U+FFFD; 0x10FFFF is the largest value still
// encoded normally.
TEST(CodePage, EncodesWideTextAndReplacesWhatIsNoScalar) {
  struct Case {
    const char* name;
    std::wstring in;
    std::string out;
  };
  const Case cases[] = {
      {"mixed", std::wstring{L'A', 0xE9, 0x20AC, 0x1F600}, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"high surrogate", std::wstring{0xD800, L'a'},
       "\xEF\xBF\xBD"
       "a"},
      {"low surrogate", std::wstring{0xDFFF}, "\xEF\xBF\xBD"},
      {"beyond range", std::wstring{wchar_t(0x110000)}, "\xEF\xBF\xBD"},
      {"negative", std::wstring{wchar_t(-1)}, "\xEF\xBF\xBD"},
      {"largest scalar", std::wstring{0x10FFFF}, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_utf8(c.in, int(c.in.size())), c.out);
  }
}

TEST(CodePage, RoundTripsWithTerminatorCounted) {
  const char* texts[] = {"", "plain", "\xE4\xB8\xAD\xE6\x96\x87", "\xF0\x9F\x98\x80 emoji", "tab\tnew\nline"};
  // CP_ACP is expected to behave exactly like UTF-8, which the GetACP check at the end confirms.
  for (UINT cp : {UINT(CP_ACP), UINT(CP_UTF8)}) {
    for (const char* t : texts) {
      SCOPED_TRACE(t);
      int n = MultiByteToWideChar(cp, 0, t, -1, nullptr, 0);
      // The '#' filler makes the check below meaningful: the NUL at n-1 must have been written by
      // the call, not left over from initialisation.
      std::vector<wchar_t> w(size_t(n) + 4, L'#');
      ASSERT_EQ(MultiByteToWideChar(cp, 0, t, -1, w.data(), n), n);
      EXPECT_EQ(w[size_t(n) - 1], L'\0');  // -1 counts and writes the terminator
      int m = WideCharToMultiByte(cp, 0, w.data(), -1, nullptr, 0, nullptr, nullptr);
      std::string back(size_t(m), '#');
      ASSERT_EQ(WideCharToMultiByte(cp, 0, w.data(), -1, &back[0], m, nullptr, nullptr), m);
      EXPECT_STREQ(back.c_str(), t);
      // With -1 as length the byte count includes the NUL, e.g. "plain" gives 6 wide characters
      // and 6 bytes back.
      EXPECT_EQ(back.size(), strlen(t) + 1);
    }
  }
  EXPECT_EQ(GetACP(), UINT(CP_UTF8));
}

// Each call must return 0 and set the listed error; resetting to 0 first proves the code came from
// that call. "hello" needs 6 units with its NUL, and two euro signs need 7 bytes, so both overflow
// a 4-unit buffer. 'a' plus the euro needs 1 + 3 bytes: with 3 bytes the call fails rather than
// writing a partial sequence.
TEST(CodePage, ReportsBadArgumentsAndShortBuffers) {
  wchar_t w[4];
  char c[4];
  struct Case {
    const char* name;
    // A std::function lets lambdas of different types share one table; they capture w and c by
    // reference.
    std::function<int()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"short wide buffer", [&] { return MultiByteToWideChar(CP_UTF8, 0, "hello", -1, w, 4); },
       ERROR_INSUFFICIENT_BUFFER},
      {"zero length", [&] { return MultiByteToWideChar(CP_UTF8, 0, "x", 0, w, 4); }, ERROR_INVALID_PARAMETER},
      {"null source", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, w, 4); }, ERROR_INVALID_PARAMETER},
      {"null target with size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "x", -1, nullptr, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [&] { return MultiByteToWideChar(1252, 0, "x", -1, w, 4); }, ERROR_INVALID_PARAMETER},
      {"strict invalid", [&] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, w, 4); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"short narrow buffer",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, L"\x20AC\x20AC", -1, c, 4, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"character never cut in half",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a\x20AC", 2, c, 3, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"strict surrogate",
       [&] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, L"\xD800", 1, c, 4, nullptr, nullptr); },
       ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    SetLastError(0);
    EXPECT_EQ(cs.call(), 0);
    EXPECT_EQ(GetLastError(), cs.error);
  }
  // Presetting TRUE shows the call clears the flag when no default character was needed.
  BOOL used = TRUE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ab", 2, c, 4, nullptr, &used), 2);
  EXPECT_FALSE(used);
}

// A successful get returns the length without the NUL ("value" gives 5); a buffer that is too
// small, or a null one, gets back the size with the NUL (6).
TEST(Environment, SetGetRemoveWithWin32SizeRules) {
  const char* name = "MARPLO_TEST_ENV_VALUE";
  char buf[8];
  ASSERT_TRUE(SetEnvironmentVariableA(name, "value"));
  EXPECT_EQ(GetEnvironmentVariableA(name, buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "value");
  EXPECT_EQ(GetEnvironmentVariableA(name, buf, 5), 6u);  // too small: the size needed with the NUL
  EXPECT_EQ(GetEnvironmentVariableA(name, nullptr, 0), 6u);

  ASSERT_TRUE(SetEnvironmentVariableA(name, ""));
  // The 77 shows that an empty-but-set value actively writes ERROR_SUCCESS, which tells it apart
  // from a missing variable.
  SetLastError(77);
  EXPECT_EQ(GetEnvironmentVariableA(name, buf, sizeof buf), 0u);  // set but empty
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));

  // A null value removes the variable, so the next get fails with ERROR_ENVVAR_NOT_FOUND.
  ASSERT_TRUE(SetEnvironmentVariableA(name, nullptr));
  EXPECT_EQ(GetEnvironmentVariableA(name, buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));

  // Names containing '=', empty names and null names are refused.
  EXPECT_FALSE(SetEnvironmentVariableA("BAD=NAME", "x"));
  EXPECT_FALSE(SetEnvironmentVariableA("", "x"));
  EXPECT_FALSE(SetEnvironmentVariableA(nullptr, "x"));
}

// The last error of 1234 set here must stay invisible to the new thread (which sees 0) and
// unchanged here afterwards. Four workers doing 10000 increments each reach 40000 only if every
// increment is atomic.
TEST(Threads, IdsCountersAndLastErrorArePerThread) {
  DWORD main = GetCurrentThreadId(), other = 0, otherError = 1;
  SetLastError(1234);
  volatile LONG counter = 0;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      for (int k = 0; k < 10000; ++k) InterlockedIncrement(&counter);
    });
  std::thread t([&] {
    other = GetCurrentThreadId();
    otherError = GetLastError();
  });
  t.join();
  for (auto& w : workers) w.join();
  EXPECT_NE(main, other);
  EXPECT_NE(other, 0u);
  EXPECT_EQ(otherError, 0u);
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_EQ(counter, 40000);
  // Increment and decrement return the new value; exchange and compare-exchange return the old
  // one. With comparand 4 the value stays 5, with comparand 5 it becomes 9.
  EXPECT_EQ(InterlockedDecrement(&counter), 39999);
  EXPECT_EQ(InterlockedExchange(&counter, 5), 39999);
  EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 4), 5);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 5), 5);
  EXPECT_EQ(counter, 9);
  EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
  EXPECT_EQ(get_process_uid(GetCurrentProcessId()), unsigned(getuid()));
  // The test expects unsigned(-1) for a process id that it does not create.
  EXPECT_EQ(get_process_uid(0x7ffffff0u), unsigned(-1));
}

}  // namespace
