// The parts of a window that few windows of a layout have, made on first use.
#pragma once
#include <map>
#include <string>

#include "SWindowAnimationPlayer.h"
#include "kuvo4/SWindow.h"

namespace KUVO {

struct SWindow::Extras {
  std::wstring m_strToolTip;
  SMatrix m_matrix;
  IRegionS* m_pRgn = nullptr;
  IPathS* m_pPath = nullptr;
  SWindowAnimationPlayer* m_pAnimation = nullptr;  // made on first use
  ILayoutParam* m_pLayoutParam = nullptr;
  IDropTarget* m_pDropTarget = nullptr;  // one reference
  POINT m_caretPos = {0, 0};
  bool m_bCaretShown = false;
  std::map<UINT, std::wstring> m_eventNames;  // AddEvent
  std::map<char, unsigned long> m_timers;     // window timer id -> platform timer id

  // The script handler AddEvent named for the event, if any; ForgetHandlerName answers whether
  // there was one.
  bool NamesHandler(UINT evtId) const;
  const std::wstring* HandlerName(UINT evtId) const;
  bool ForgetHandlerName(UINT evtId);
};

}  // namespace KUVO
