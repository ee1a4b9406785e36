// The framework's text fields: the edit control, the rich edit control (a panel) and the hot-key
// field. Text positions count characters from 0. Slot orders are binary contracts: append only.
#pragma once
#include "IPanel.h"

namespace KUVO {

// A one-line or multi-line text field; its text is the window text. The EM_ messages and typed
// input edit it as they do a rich edit.
struct IEdit : public ICtrl {
  // The text shown while the field is empty, into `pStr` (nothing for NULL).
  virtual void GetCueText(IStringA* pStr) const = 0;
  virtual UINT GetCueColor() const = 0;
};

// Text alignments of a rich edit's paragraphs.
enum {
  RE_ALIGN_LEFT = 0,
  RE_ALIGN_CENTER = 1,
  RE_ALIGN_RIGHT = 2,
};

// A text field with a selection, a length limit and one step of undo. Each change of its text
// raises EVT_RE_NOTIFY with EN_CHANGE.
struct IRichEdit : public IPanel {
  // Writes the text as a rich-text file; the bytes written, 0 when the file cannot be written.
  virtual UINT SaveRtf(const char* pszFileName) = 0;
  // Reads a rich-text (or plain UTF-8) file as the new text, cut to the limit; the bytes read, 0
  // when the file cannot be read.
  virtual UINT LoadRtf(const char* pszFileName) = 0;
  // Selects nStartChar..nEndChar (kept within the text); nEndChar -1 is the end, nStartChar -1
  // takes the selection away (the caret stays at its end).
  virtual void SetSel(long nStartChar, long nEndChar, BOOL bNoScroll) = 0;
  // Replaces the selection with the text (NULL: removes it), cut to the limit.
  virtual void ReplaceSel(const char* pszText, BOOL bCanUndo = TRUE) = 0;
  virtual BOOL GetWordWrap() const = 0;
  virtual void SetWordWrap(BOOL wordWrap) = 0;
  virtual BOOL GetReadOnly() const = 0;
  // Read-only refuses typed input; calls still change the text.
  virtual BOOL SetReadOnly(BOOL bReadOnly) = 0;
  virtual int GetLimitText() const = 0;
  // The most characters typed or replaced in; 0 or less restores the default (32767).
  virtual BOOL SetLimitText(int nLength) = 0;
  virtual WORD GetDefaultAlign() const = 0;
  virtual void SetDefaultAlign(WORD wNewAlign) = 0;
  virtual BOOL GetRichTextFlag() const = 0;
  virtual void SetRichTextFlag(BOOL fRich) = 0;
  virtual int GetDefaultLeftIndent() const = 0;
  virtual void SetDefaultLeftIndent(int nIndent) = 0;
  // Whether the selection is kept while the field has no focus; the previous setting.
  virtual BOOL SetSaveSelection(BOOL fSave) = 0;
  // The previous colour.
  virtual UINT SetDefaultTextColor(UINT color) = 0;
};

// A field that takes one key combination: a virtual key with HOTKEYF_* modifiers.
struct IHotKeyCtrl : public ICtrl {
  // Combinations (HKCOMB_*) that typed input may not give; such input gets wModifiers instead.
  virtual void SetRule(WORD wInvComb, WORD wModifiers) = 0;
  virtual void SetHotKey(WORD wKey, WORD wModifiers) = 0;
  // Either pointer may be NULL.
  virtual void GetHotKey(WORD* wKey, WORD* wModifers) const = 0;
};

}  // namespace KUVO
