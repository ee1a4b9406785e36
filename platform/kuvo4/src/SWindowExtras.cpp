// The parts of a window that few windows of a layout have: timers, script handler names, the
// drop target, and letting go of what a window holds when it ends.
#include "SWindowExtras.h"

#include <mutex>
#include <vector>

#include "kuvo4/SEvents.h"
#include "kuvo4/SWindowMgr.h"

namespace KUVO {

namespace {

// Window timers: the platform timer of each (window, id), found again when it fires.
struct WndTimer {
  // The window is kept by handle rather than pointer, so a timer that fires after its window has
  // ended finds no window.
  SWND swnd;
  char id;
};
std::mutex& TimerLock() {
  // Made on first use and never destroyed, as is the map below, so a timer firing during static
  // destruction still finds both.
  static std::mutex* m = new std::mutex();
  return *m;
}
std::map<unsigned long, WndTimer>& WndTimers() {
  static auto* t = new std::map<unsigned long, WndTimer>();
  return *t;
}

// The entry is copied out under the lock and the lock is let go before the event runs. A platform
// id with no entry, or whose window is gone, has its platform timer killed.
void CALLBACK_OnWndTimer(HWND, UINT, unsigned long idEvent, DWORD) {
  // A zero handle marks "no entry found".
  WndTimer t{0, 0};
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    auto it = WndTimers().find(idEvent);
    if (it != WndTimers().end()) t = it->second;
  }
  SWindow* wnd = t.swnd ? SWindow::FromIWindow(SWindowMgr::GetWindow(t.swnd)) : nullptr;
  if (!wnd) {
    ::KillTimer(NULL, idEvent);
    return;
  }
  // This reference keeps the window alive while a timer handler ends it.
  wnd->AddRef();
  EventTimer evt(wnd);
  // The char id is read as 0 to 255, so id -1 arrives as uID 255.
  evt.uID = (unsigned char)t.id;
  wnd->RaiseEvent(&evt, FALSE);
  wnd->Release();
}

}  // namespace

SWindow::Extras& SWindow::Extra() {
  if (!m_extras) m_extras = new Extras();
  return *m_extras;
}

bool SWindow::Extras::NamesHandler(UINT evtId) const { return !m_eventNames.empty() && m_eventNames.count(evtId); }

const std::wstring* SWindow::Extras::HandlerName(UINT evtId) const {
  auto it = m_eventNames.find(evtId);
  return it == m_eventNames.end() ? nullptr : &it->second;
}

bool SWindow::Extras::ForgetHandlerName(UINT evtId) { return m_eventNames.erase(evtId) > 0; }

// ---- timers -------------------------------------------------------------------------------------

BOOL SWindow::SetTimer(char id, UINT uElapse) {
  if (m_bDestroyed || uElapse == 0) return FALSE;
  // Setting an id again first kills its old platform timer, so only one timer fires per id.
  KillTimer(id);
  unsigned long platformId = ::SetTimer(NULL, 0, uElapse, CALLBACK_OnWndTimer);
  if (!platformId) return FALSE;
  std::lock_guard<std::mutex> guard(TimerLock());
  WndTimers()[platformId] = WndTimer{m_swnd, id};
  Extra().m_timers[id] = platformId;
  return TRUE;
}

BOOL SWindow::KillTimer(char id) {
  if (!m_extras) return FALSE;
  std::map<char, unsigned long>& timers = m_extras->m_timers;
  auto it = timers.find(id);
  if (it == timers.end()) return FALSE;
  unsigned long platformId = it->second;
  timers.erase(it);
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    WndTimers().erase(platformId);
  }
  ::KillTimer(NULL, platformId);
  return TRUE;
}

BOOL SWindow::AddEvent(UINT dwEventID, const wchar_t* pszEventHandlerName) {
  // A null handler name is stored as the empty string.
  Extra().m_eventNames[dwEventID] = pszEventHandlerName ? pszEventHandlerName : L"";
  return TRUE;
}

// ---- drop targets -------------------------------------------------------------------------------

IDropTarget* SWindow::GetDropTarget() const { return m_extras ? m_extras->m_pDropTarget : nullptr; }

BOOL SWindow::RegisterDragDrop(IDropTarget* pDragTarget) {
  if (!pDragTarget || m_bDestroyed) return FALSE;
  // The new target gains its reference before the old one is released, so registering the same
  // target twice never drops it to zero.
  pDragTarget->AddRef();
  IDropTarget*& held = Extra().m_pDropTarget;
  if (held) held->Release();
  held = pDragTarget;
  return TRUE;
}

BOOL SWindow::UnregisterDragDrop() {
  if (!m_extras || !m_extras->m_pDropTarget) return FALSE;
  IDropTarget* old = m_extras->m_pDropTarget;
  // The field is cleared before Release, so code that runs during Release sees no target.
  m_extras->m_pDropTarget = nullptr;
  old->Release();
  return TRUE;
}

// ---- ending -------------------------------------------------------------------------------------

void SWindow::ReleaseHeld() {
  if (m_extras && m_extras->m_pAnimation) {
    // The player is detached before it is released, so a player that a frame still holds no longer
    // reaches this window.
    m_extras->m_pAnimation->Detach();
    m_extras->m_pAnimation->Release();
    m_extras->m_pAnimation = nullptr;
  }
  while (m_extras && !m_extras->m_timers.empty()) KillTimer(m_extras->m_timers.begin()->first);
  std::vector<SlotEntry> slots;
  // The slots are swapped out first, so a Release that calls back into the window sees m_slots
  // already empty.
  slots.swap(m_slots);
  for (SlotEntry& e : slots) e.slot->Release();
  UnregisterDragDrop();
}

}  // namespace KUVO
