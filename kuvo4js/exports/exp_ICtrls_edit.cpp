// Methods of the text fields: IEdit, IRichEdit and IHotKeyCtrl, in the interfaces' order.
#include "ctrlrows.h"
#include "qjsaddrkinds.h"

using namespace KUVO;
using qjsbind::ClassedPtr;
using qjsbind::OutSlot;

namespace {

// The cue text goes into a framework 8-bit string (an SStringA object).
void IEdit_GetCueText(IEdit* edit, const ClassedPtr<IStringA>& str) { edit->GetCueText(str.get()); }

// No script class stands for 16-bit storage: the key and the modifiers go to element 0 of the two
// objects given.
void IHotKeyCtrl_GetHotKey(IHotKeyCtrl* hotkey, const OutSlot& key, const OutSlot& modifiers) {
  WORD wKey = 0, wModifiers = 0;
  hotkey->GetHotKey(&wKey, &wModifiers);
  if (key.Set(wKey)) modifiers.Set(wModifiers);
}

}  // namespace

void CtrlRows_IEdit(qjsbind::JsClass<IEdit>& k) {
  k.AddFunc("GetCueText", &IEdit_GetCueText).AddFunc("GetCueColor", &IEdit::GetCueColor);
}

void CtrlRows_IRichEdit(qjsbind::JsClass<IRichEdit>& k) {
  k.AddFunc("SaveRtf", &IRichEdit::SaveRtf)
      .AddFunc("LoadRtf", &IRichEdit::LoadRtf)
      .AddFunc("SetSel", &IRichEdit::SetSel)
      .AddFunc("ReplaceSel", &IRichEdit::ReplaceSel)
      .AddFunc("GetWordWrap", &IRichEdit::GetWordWrap)
      .AddFunc("SetWordWrap", &IRichEdit::SetWordWrap)
      .AddFunc("GetReadOnly", &IRichEdit::GetReadOnly)
      .AddFunc("SetReadOnly", &IRichEdit::SetReadOnly)
      .AddFunc("GetLimitText", &IRichEdit::GetLimitText)
      .AddFunc("SetLimitText", &IRichEdit::SetLimitText)
      .AddFunc("GetDefaultAlign", &IRichEdit::GetDefaultAlign)
      .AddFunc("SetDefaultAlign", &IRichEdit::SetDefaultAlign)
      .AddFunc("GetRichTextFlag", &IRichEdit::GetRichTextFlag)
      .AddFunc("SetRichTextFlag", &IRichEdit::SetRichTextFlag)
      .AddFunc("GetDefaultLeftIndent", &IRichEdit::GetDefaultLeftIndent)
      .AddFunc("SetDefaultLeftIndent", &IRichEdit::SetDefaultLeftIndent)
      .AddFunc("SetSaveSelection", &IRichEdit::SetSaveSelection)
      .AddFunc("SetDefaultTextColor", &IRichEdit::SetDefaultTextColor);
}

void CtrlRows_IHotKeyCtrl(qjsbind::JsClass<IHotKeyCtrl>& k) {
  k.AddFunc("SetRule", &IHotKeyCtrl::SetRule)
      .AddFunc("SetHotKey", &IHotKeyCtrl::SetHotKey)
      .AddFunc("GetHotKey", &IHotKeyCtrl_GetHotKey);
}
