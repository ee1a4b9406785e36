// The edit control.
#include "SEdit.h"

#include "kuvo4/SAnimationLoader.h"

namespace KUVO {

void SEdit::GetCueText(IStringA* pStr) const {
  // A null output is ignored; the cue goes over as UTF-8 with its byte length.
  if (pStr) pStr->Assign2(m_strCue.c_str(), (int)m_strCue.size());
}

int SEdit::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                        BOOL bLoading) {
  int ret = TEditCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  // The cue attributes are read only when the base call returns nonzero. A null cueText gives an
  // empty cue, and a colour that does not parse keeps the previous one.
  if (!ret) return ret;
  if (wcscmp(pszAttr, L"cueText") == 0) {
    m_strCue = detail::ToUtf8(pszValue ? pszValue : L"");
  } else if (wcscmp(pszAttr, L"cueColor") == 0) {
    unsigned cr = 0;
    if (SAnimationLoader::ParseColor(pszValue, &cr)) m_crCue = cr;
  }
  return ret;
}

}  // namespace KUVO
