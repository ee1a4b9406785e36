/*
 * Builds a translator from a language element of XML and answers lookups from its per-context
 * message maps. Load parses everything into local containers and swaps them into the members under
 * m_lock only at the end. A failed load therefore keeps the earlier content, and a concurrent
 * lookup sees either the whole old set or the whole new one. Every reader takes the same lock, and
 * tr puts CopyOut's buffer rule on top of lookup.
 */
#include "Translator.h"

#include <nollia4/sxml.h>

#include <cstring>
#include <cwctype>
#include <random>

namespace lingora {

namespace {

// Returns -1 for any non-hex character, which ParseGuid treats as a malformed identifier.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Fills 16 bytes from four 32-bit draws, then forces the version and variant bits so the result is
// shaped like a random version 4 identifier.
GUID RandomGuid() {
  std::random_device rd;
  GUID g;
  unsigned char bytes[16];
  for (int i = 0; i < 16; i += 4) {
    unsigned int r = rd();
    std::memcpy(bytes + i, &r, 4);
  }
  bytes[7] = (unsigned char)((bytes[7] & 0x0F) | 0x40);  // version 4 (Data3's high byte)
  bytes[8] = (unsigned char)((bytes[8] & 0x3F) | 0x80);  // variant
  std::memcpy(&g, bytes, sizeof(g));
  return g;
}

// A null attribute value gives an empty name rather than a failed conversion.
std::string ToUtf8(const wchar_t* text) {
  if (!text) return std::string();
  return KUVO::SStrCpCvt::CvtW2A(KUVO::SStringW(text), CP_UTF8).c_str();
}

}  // namespace

// Digits are read in text order, two per byte, skipping the four dashes. For
// "12345678-9abc-def0-1122-334455667788", Data1 becomes 0x12345678, Data2 0x9abc, Data3 0xdef0,
// and Data4 takes the last eight bytes as written. Braces count only when both are present and the
// total length is 38.
bool ParseGuid(const wchar_t* text, GUID& out) {
  if (!text) return false;
  std::wstring s(text);
  if (s.size() == 38 && s.front() == L'{' && s.back() == L'}') s = s.substr(1, 36);
  if (s.size() != 36 || s[8] != L'-' || s[13] != L'-' || s[18] != L'-' || s[23] != L'-') return false;
  unsigned char hex[16];
  int n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    // This is in range because the length is fixed at 36 and every pair starts at an even offset
    // within its group, so i + 1 is at most 35.
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    hex[n++] = (unsigned char)(hi << 4 | lo);
    ++i;
  }
  out.Data1 = (uint32_t)hex[0] << 24 | (uint32_t)hex[1] << 16 | (uint32_t)hex[2] << 8 | hex[3];
  out.Data2 = (uint16_t)(hex[4] << 8 | hex[5]);
  out.Data3 = (uint16_t)(hex[6] << 8 | hex[7]);
  std::memcpy(out.Data4, hex + 8, 8);
  return true;
}

// For a five-character text, a null buffer returns 5, size 5 gets the characters with no
// terminator, size 6 also gets a NUL, and size 4 returns -1. Empty text returns 0, the same as no
// translation, whatever the buffer.
int CopyOut(const std::wstring& text, wchar_t* out, int size) {
  int len = (int)text.size();
  if (len == 0) return 0;
  if (!out) return len;
  if (size < len) return -1;
  std::wmemcpy(out, text.data(), len);
  if (size > len) out[len] = 0;
  return len;
}

// A translator that is never loaded still has a random identity, so two fresh ones do not collide
// when installed.
Translator::Translator() : m_guid(RandomGuid()) {}

BOOL Translator::Load(void* pData, UINT uType) {
  if (uType != KUVO::LD_XML || !pData) return FALSE;
  KUVO::SXmlNode lang(static_cast<KUVO::IXmlNode*>(pData));
  if (!lang || !lang.is_element()) return FALSE;

  GUID id;
  KUVO::SXmlAttr guidAttr = lang.attribute(L"guid");
  if (guidAttr) {
    // A present but malformed guid fails the whole load before any member changes.
    if (!ParseGuid(guidAttr.Value(), id)) return FALSE;
  } else {
    id = RandomGuid();
  }
  std::string name = ToUtf8(lang.attribute(L"name").Value());
  std::wstring font;
  std::vector<std::wstring> order;
  std::map<std::wstring, Messages> contexts;

  // A context enters order only when its first usable message is stored. Repeated context elements
  // merge into one map, and a later source with the same text overwrites an earlier one.
  auto addMessage = [&](const std::wstring& ctx, const KUVO::SXmlNode& msg) {
    KUVO::SXmlNode src = msg.child(L"source");
    KUVO::SXmlNode trans = msg.child(L"translation");
    if (!src || !trans) return;
    std::wstring text = trans.text();
    if (text.empty()) return;
    if (!contexts.count(ctx)) order.push_back(ctx);
    contexts[ctx][src.text()] = text;
  };

  for (KUVO::SXmlNode item = lang.first_child(); item; item = item.next_sibling()) {
    if (!item.is_element()) continue;
    std::wstring tag = item.Name();
    if (tag == L"context") {
      std::wstring ctx = item.attribute(L"name").Value();
      for (KUVO::SXmlNode msg = item.child(L"message"); msg; msg = msg.next_sibling(L"message")) addMessage(ctx, msg);
    } else if (tag == L"message") {
      addMessage(L"", item);
    } else if (tag == L"font") {
      // Each font element starts over, so the last one in the document wins.
      font.clear();
      for (KUVO::SXmlAttr a = item.first_attribute(); a; a = a.next_attribute()) {
        if (!font.empty()) font += L',';
        font += a.Name();
        font += L':';
        font += a.Value();
      }
      if (font.empty()) font = item.text();
    }
  }

  // This is the only point where members change; parsing above runs without the lock.
  std::lock_guard<std::mutex> guard(m_lock);
  m_guid = id;
  m_name = name;
  m_font = font;
  m_order.swap(order);
  m_contexts.swap(contexts);
  return TRUE;
}

std::string Translator::name() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_name;
}

void Translator::GetName(KUVO::IStringA* pszName) const {
  if (!pszName) return;
  std::string n = name();
  pszName->Assign2(n.c_str(), (int)n.size());
}

BOOL Translator::NameEqual(const KUVO::IStringA* pszName) const {
  if (!pszName) return FALSE;
  std::string n = name();
  // The comparison is byte for byte and case-sensitive, and lengths must match exactly.
  return n.size() == (size_t)pszName->GetLength() && n.compare(0, n.size(), pszName->c_str(), n.size()) == 0;
}

GUID Translator::guid() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_guid;
}

bool Translator::lookup(const std::wstring& src, const std::wstring& ctx, std::wstring& out) const {
  std::lock_guard<std::mutex> guard(m_lock);
  // This lambda writes out only on a hit, so out is left untouched when nothing is found.
  auto find = [&](const std::wstring& c) {
    auto ci = m_contexts.find(c);
    if (ci == m_contexts.end()) return false;
    auto mi = ci->second.find(src);
    if (mi == ci->second.end()) return false;
    out = mi->second;
    return true;
  };
  if (find(ctx)) return true;
  // With a named context, only that context and "" are searched; other contexts are never
  // consulted.
  if (!ctx.empty()) return find(L"");
  // This point is reached only with an empty context that missed in "". "" may be visited again
  // here, which finds nothing new.
  for (const std::wstring& c : m_order)
    if (find(c)) return true;
  return false;
}

int Translator::tr(const KUVO::IStringW* strSrc, const KUVO::IStringW* strCtx, wchar_t* pszOut, int nLen) const {
  if (!strSrc) return 0;
  std::wstring text;
  // A null context is looked up as "".
  if (!lookup(strSrc->c_str(), strCtx ? strCtx->c_str() : L"", text)) return 0;
  return CopyOut(text, pszOut, nLen);
}

void Translator::getFontInfo(KUVO::IStringW* strFont) const {
  if (!strFont) return;
  std::lock_guard<std::mutex> guard(m_lock);
  strFont->Assign2(m_font.c_str(), (int)m_font.size());
}

}  // namespace lingora
