// A translator: the texts of one language, loaded from the framework's XML translation format.
//
//   <language name="zh-CN" guid="{6E1D3C1A-6B3F-4C0B-9A43-2D7E1F00A001}">
//     <font face="SimSun" size="12"/>
//     <context name="dlg_main">
//       <message><source>OK</source><translation>...</translation></message>
//     </context>
//     <message><source>Cancel</source><translation>...</translation></message>
//   </language>
//
// - `name`: the language; `guid`: the translator's identity ("{8-4-4-4-12}" hex, braces
//   optional). Without a guid the translator gets a new random one; a malformed one fails the load.
// - `font`: the font description handed to the application, made of the element's attributes in
//   order as "key:value" joined with ',' (the example gives "face:SimSun,size:12"); an element
//   with text and no attributes gives its text. No font element: empty description.
// - `context`: messages of one context (`name`, "" when absent). Messages placed directly under
//   `language` belong to the context "". A message without a source or with an empty translation
//   is skipped; a later duplicate replaces an earlier one.
//
// Lookup (tr): in the given context first; then the context ""; with no context (null or empty)
// and nothing in "", every context in document order. Lengths are in wide characters, without the
// terminator: a null buffer gets the length needed; a buffer of at least that size gets the text
// (NUL-terminated when there is room) and the length; a smaller one gets nothing and -1; no
// translation gives 0.
#pragma once
#include <kuvo4/ITranslator.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lingora {

// Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional).
bool ParseGuid(const wchar_t* text, GUID& out);

// Copies a translation by the lengths rule above.
int CopyOut(const std::wstring& text, wchar_t* out, int size);

class Translator : public KUVO::TObjRefImpl<KUVO::ITranslator> {
 public:
  Translator();

  // `uType` LD_XML: `pData` is the IXmlNode* of the "language" element. FALSE (and the earlier
  // content kept) for anything else or a malformed guid.
  BOOL Load(void* pData, UINT uType) override;
  void GetName(KUVO::IStringA* pszName) const override;
  BOOL NameEqual(const KUVO::IStringA* pszName) const override;
  GUID guid() const override;
  int tr(const KUVO::IStringW* strSrc, const KUVO::IStringW* strCtx, wchar_t* pszOut, int nLen) const override;
  void getFontInfo(KUVO::IStringW* strFont) const override;

  // Native helpers.
  std::string name() const;
  // Looks a text up; false when there is no translation.
  bool lookup(const std::wstring& src, const std::wstring& ctx, std::wstring& out) const;

 private:
  typedef std::map<std::wstring, std::wstring> Messages;

  mutable std::mutex m_lock;
  std::string m_name;  // UTF-8
  GUID m_guid;
  std::wstring m_font;
  std::vector<std::wstring> m_order;  // contexts in document order
  std::map<std::wstring, Messages> m_contexts;
};

}  // namespace lingora
