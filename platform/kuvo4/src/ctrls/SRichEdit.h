// The rich edit control ("richedit"): a text field (TEditCtrl) on a panel, with paragraph
// settings kept as state and the text saved to and loaded from rich-text files (RichText.h).
// Attributes: "wordWrap", "rich" and the text field's.
#pragma once
#include "TEditCtrl.h"
#include "TPanel.h"

namespace KUVO {

class SRichEdit : public TEditCtrl<TPanel<IRichEdit>> {
 public:
  UINT SaveRtf(const char* pszFileName) override;
  UINT LoadRtf(const char* pszFileName) override;
  void SetSel(long nStartChar, long nEndChar, BOOL bNoScroll) override;
  void ReplaceSel(const char* pszText, BOOL bCanUndo = TRUE) override;
  BOOL GetWordWrap() const override { return m_bWordWrap ? TRUE : FALSE; }
  void SetWordWrap(BOOL wordWrap) override { m_bWordWrap = wordWrap != FALSE; }
  BOOL GetReadOnly() const override { return m_readOnly ? TRUE : FALSE; }
  BOOL SetReadOnly(BOOL bReadOnly) override;
  int GetLimitText() const override { return m_limit; }
  BOOL SetLimitText(int nLength) override;
  WORD GetDefaultAlign() const override { return m_wAlign; }
  void SetDefaultAlign(WORD wNewAlign) override { m_wAlign = wNewAlign; }
  BOOL GetRichTextFlag() const override { return m_bRich ? TRUE : FALSE; }
  void SetRichTextFlag(BOOL fRich) override { m_bRich = fRich != FALSE; }
  int GetDefaultLeftIndent() const override { return m_nLeftIndent; }
  void SetDefaultLeftIndent(int nIndent) override { m_nLeftIndent = nIndent; }
  BOOL SetSaveSelection(BOOL fSave) override;
  UINT SetDefaultTextColor(UINT color) override;

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;

 private:
  bool m_bWordWrap = false;
  bool m_bRich = true;
  bool m_bSaveSelection = false;
  WORD m_wAlign = RE_ALIGN_LEFT;
  int m_nLeftIndent = 0;
  UINT m_crText = 0xff000000;  // opaque black
};

}  // namespace KUVO
