// Rich-text files of the rich edit.
#include "RichText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "kuvo4/SObjectImpl.h"

namespace KUVO {

namespace {

// Deeper groups share the state of the deepest kept one: a document cannot make it grow.
constexpr size_t kMaxDepth = 256;

// There is one entry per open group. Each '{' pushes a copy of the enclosing group's state, so
// skip and uc set inside a group end at its '}'.
struct Group {
  bool skip = false;  // a destination whose text is not the document's
  int uc = 1;         // characters that stand in for each \u character
};

// These are destinations whose contents are dropped, matched by exact comparison of the control
// word.
bool IsSkippedDestination(const std::string& word) {
  static const char* const kWords[] = {
      "fonttbl",   "colortbl",          "stylesheet", "info",      "pict",     "header",
      "footer",    "headerl",           "headerr",    "footerl",   "footerr",  "object",
      "listtable", "listoverridetable", "generator",  "themedata", "datastore"};
  for (const char* w : kWords)
    if (word == w) return true;
  return false;
}

void AppendUtf16(std::u16string& out, long code) { out.push_back((char16_t)(code & 0xffff)); }

// UTF-16 units to characters; unpaired surrogates are dropped.
std::wstring FromUtf16(const std::u16string& in) {
  std::wstring out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); i++) {
    char16_t c = in[i];
    // A high surrogate followed by a low one becomes one character: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < in.size() && in[i + 1] >= 0xdc00 && in[i + 1] <= 0xdfff) {
      out.push_back((wchar_t)(0x10000 + ((c - 0xd800) << 10) + (in[i + 1] - 0xdc00)));
      i++;
    } else if (c < 0xd800 || c > 0xdfff) {
      out.push_back((wchar_t)c);
    }
  }
  return out;
}

}  // namespace

std::string TextToRtf(const std::wstring& text) {
  std::string out = "{\\rtf1\\ansi\\deff0\\uc1 ";
  for (wchar_t ch : text) {
    unsigned long c = (unsigned long)ch;
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += (char)c;
    } else if (c == '\n') {
      out += "\\par\n";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c >= 0x20 && c < 0x80) {
      out += (char)c;
    } else if (c < 0x20) {
      continue;  // no other control characters in a document
    } else if (c < 0x10000) {
      out += "\\u" + std::to_string((int)(short)(unsigned short)c) + "?";
    } else {
      unsigned long v = c - 0x10000;
      out += "\\u" + std::to_string((int)(short)(unsigned short)(0xd800 + (v >> 10))) + "?";
      out += "\\u" + std::to_string((int)(short)(unsigned short)(0xdc00 + (v & 0x3ff))) + "?";
    }
  }
  out += "}\n";
  return out;
}

std::wstring TextFromRtf(const std::string& doc) {
  // Text that does not start with {\rtf is taken as plain text.
  if (doc.compare(0, 5, "{\\rtf") != 0) return detail::ToWide(doc.c_str());
  std::u16string text;
  std::vector<Group> stack(1);
  size_t extraDepth = 0;  // groups beyond kMaxDepth
  int pendingSkip = 0;    // characters after a \u still to skip
  const size_t n = doc.size();
  size_t i = 0;
  auto emit = [&](long code) {
    if (!stack.back().skip) AppendUtf16(text, code);
  };
  while (i < n) {
    unsigned char c = (unsigned char)doc[i];
    if (c == '{' || c == '}') {
      pendingSkip = 0;
      if (c == '{') {
        // Groups beyond kMaxDepth are only counted, and closing braces undo that count before
        // popping the stack.
        if (stack.size() < kMaxDepth)
          stack.push_back(stack.back());
        else
          extraDepth++;
      } else if (extraDepth > 0) {
        extraDepth--;
      } else if (stack.size() > 1) {
        stack.pop_back();
      } else {
        break;  // the document's own group ended
      }
      i++;
      continue;
    }
    if (c == '\r' || c == '\n') {
      i++;
      continue;
    }
    if (c != '\\') {
      if (pendingSkip > 0)
        pendingSkip--;
      else
        emit(c);  // 8-bit text reads as Latin-1
      i++;
      continue;
    }
    // A control word or symbol.
    if (++i >= n) break;
    c = (unsigned char)doc[i];
    if (isalpha(c)) {
      size_t start = i;
      while (i < n && isalpha((unsigned char)doc[i]) && i - start < 32) i++;
      std::string word = doc.substr(start, i - start);
      bool hasParam = false;
      long param = 0;
      size_t digits = 0;
      bool negative = i < n && doc[i] == '-';
      if (negative) i++;
      while (i < n && isdigit((unsigned char)doc[i])) {
        // Only the first 10 digits add to the value; any further digits are consumed and ignored.
        if (digits++ < 10) param = param * 10 + (doc[i] - '0');
        hasParam = true;
        i++;
      }
      if (negative) param = -param;
      if (i < n && doc[i] == ' ') i++;  // the delimiter belongs to the word
      if (pendingSkip > 0) {
        pendingSkip--;
        continue;
      }
      if (word == "par" || word == "line") {
        emit('\n');
      } else if (word == "tab") {
        emit('\t');
      } else if (word == "u" && hasParam) {
        emit(param < 0 ? param + 65536 : param);
        pendingSkip = stack.back().uc;
      } else if (word == "uc" && hasParam) {
        // uc is clamped to 0..8 and applies to the current group and to groups opened inside it.
        stack.back().uc = (int)std::min(std::max(param, 0L), 8L);
      } else if (IsSkippedDestination(word)) {
        // The skip flag lasts for the rest of the group, since it was copied in on '{' and is
        // discarded with the pop.
        stack.back().skip = true;
      }
      continue;
    }
    // Any other control symbol, such as \-, is consumed and dropped.
    i++;
    if (c == '\'') {
      // \'hh: one 8-bit character (Latin-1).
      int v = 0, k = 0;
      while (k < 2 && i < n && isxdigit((unsigned char)doc[i])) {
        v = v * 16 + (isdigit((unsigned char)doc[i]) ? doc[i] - '0' : (tolower((unsigned char)doc[i]) - 'a' + 10));
        i++;
        k++;
      }
      // A \' escape counts as one fallback character even when fewer than two hex digits follow;
      // outside a skip, an incomplete escape emits nothing.
      if (pendingSkip > 0)
        pendingSkip--;
      else if (k == 2)
        emit(v);
    } else if (c == '*') {
      // \* marks the group as an optional destination, so its text is dropped.
      stack.back().skip = true;
    } else if (c == '\\' || c == '{' || c == '}') {
      if (pendingSkip > 0)
        pendingSkip--;
      else
        emit(c);
    } else if (c == '~') {
      emit(0xa0);
    } else if (c == '\r' || c == '\n') {
      // An escaped line break is read as a paragraph break.
      emit('\n');
    }
  }
  return FromUtf16(text);
}

}  // namespace KUVO
