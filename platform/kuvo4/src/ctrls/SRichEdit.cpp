// The rich edit control.
#include "SRichEdit.h"

#include <cstdio>
#include <memory>

#include "RichText.h"

namespace KUVO {

namespace {

// A larger file is not read: no text field holds that much.
constexpr long kMaxFileBytes = 64L << 20;

// Lets the unique_ptr close the file on every early return of the loaders below.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

UINT SRichEdit::SaveRtf(const char* pszFileName) {
  if (!pszFileName || !*pszFileName) return 0;
  std::string doc = TextToRtf(m_editText);
  // Binary mode writes the document's bytes unchanged, with no newline translation.
  File f(fopen(pszFileName, "wb"));
  if (!f) return 0;
  size_t written = fwrite(doc.data(), 1, doc.size(), f.get());
  // release() hands the file to fclose so the deleter does not close it a second time; a failed
  // close (data not flushed) or a short write both report 0, otherwise the byte count.
  if (fclose(f.release()) != 0 || written != doc.size()) return 0;
  return (UINT)written;
}

UINT SRichEdit::LoadRtf(const char* pszFileName) {
  if (!pszFileName || !*pszFileName) return 0;
  File f(fopen(pszFileName, "rb"));
  if (!f) return 0;
  std::string doc;
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof(buf), f.get())) > 0) {
    // The limit is 64L << 20 = 67108864 bytes: a file that would grow past it returns 0 and leaves
    // the current text untouched.
    if ((long)(doc.size() + got) > kMaxFileBytes) return 0;
    doc.append(buf, got);
  }
  // fread returns 0 both at end of file and on error, so this tells them apart; an error returns 0
  // before any text is set.
  if (ferror(f.get())) return 0;
  std::wstring text = TextFromRtf(doc);
  // Text beyond the limit is cut off, yet the return is still the file's byte count, not the
  // number of characters kept.
  if ((long)text.size() > m_limit) text.resize((size_t)m_limit);
  SetWindowText(text.c_str());
  return (UINT)doc.size();
}

// The no-scroll flag is ignored.
void SRichEdit::SetSel(long nStartChar, long nEndChar, BOOL) { SetSelection(nStartChar, nEndChar); }

void SRichEdit::ReplaceSel(const char* pszText, BOOL bCanUndo) {
  // A null text is taken as empty, so the selection is replaced with nothing.
  Replace(detail::ToWide(pszText ? pszText : ""), bCanUndo != FALSE, false);
}

BOOL SRichEdit::SetReadOnly(BOOL bReadOnly) {
  m_readOnly = bReadOnly != FALSE;
  return TRUE;
}

BOOL SRichEdit::SetLimitText(int nLength) {
  SetLimit(nLength);
  return TRUE;
}

BOOL SRichEdit::SetSaveSelection(BOOL fSave) {
  // Returns the previous setting, not a success flag.
  BOOL old = m_bSaveSelection ? TRUE : FALSE;
  m_bSaveSelection = fSave != FALSE;
  return old;
}

UINT SRichEdit::SetDefaultTextColor(UINT color) {
  UINT old = m_crText;
  m_crText = color;
  return old;
}

int SRichEdit::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TEditCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (!ret) return ret;
  // Values are base-10 integers: text that is not a number parses as 0, so "true" turns the flag
  // off.
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  if (wcscmp(pszAttr, L"wordWrap") == 0)
    m_bWordWrap = v != 0;
  else if (wcscmp(pszAttr, L"rich") == 0)
    m_bRich = v != 0;
  return ret;
}

}  // namespace KUVO
