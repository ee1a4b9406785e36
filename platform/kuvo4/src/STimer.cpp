// Framework timers over the platform's thread timers: a due timer comes through the thread's
// message loop as WM_TIMER, whose dispatch calls OnTimerProc on the timer's own thread.
#include <map>
#include <mutex>

#include "internal.h"
#include "kuvo4/SEvents.h"

namespace KUVO {

namespace {

class STimer;

std::mutex& TimerLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
// Live timers by (thread, platform id). A timer is here exactly while it runs.
std::map<std::pair<DWORD, unsigned long>, STimer*>& Timers() {
  static auto* timers = new std::map<std::pair<DWORD, unsigned long>, STimer*>();
  return *timers;
}

void CALLBACK_OnTimer(HWND, UINT, unsigned long id, DWORD);

class STimer : public TObjRefImpl<ITimer> {
 public:
  explicit STimer(IEvtSlot* slot) : m_slot(slot) {
    if (m_slot) m_slot->AddRef();
  }
  ~STimer() override {
    KillTimer();
    if (m_slot) m_slot->Release();
  }

  BOOL StartTimer(int nElapse, BOOL bRepeat, LPARAM uData) override {
    if (nElapse <= 0) return FALSE;
    KillTimer();
    unsigned long id = ::SetTimer(NULL, 0, (UINT)nElapse, CALLBACK_OnTimer);
    if (!id) return FALSE;
    std::lock_guard<std::mutex> guard(TimerLock());
    m_tid = GetCurrentThreadId();
    m_id = id;
    m_repeat = bRepeat;
    m_data = uData;
    Timers()[{m_tid, m_id}] = this;
    return TRUE;
  }

  void KillTimer() override {
    DWORD tid;
    unsigned long id;
    {
      std::lock_guard<std::mutex> guard(TimerLock());
      if (!m_id) return;
      tid = m_tid;
      id = m_id;
      Timers().erase({tid, id});
      m_id = 0;
    }
    // Platform timers belong to their thread; from elsewhere the entry is gone, so a late
    // WM_TIMER finds nothing and the platform timer is dropped on its own thread.
    if (tid == GetCurrentThreadId()) ::KillTimer(NULL, id);
  }

  BOOL IsRunning() const override {
    std::lock_guard<std::mutex> guard(TimerLock());
    return m_id != 0;
  }
  LPARAM GetUserData() const override { return m_data; }
  IEvtSlot* GetSlot() const override { return m_slot; }

  // A reference unless the timer is already being destroyed on another thread.
  bool TryAddRef() {
    if (InterlockedIncrement(&m_cRef) > 1) return true;
    InterlockedDecrement(&m_cRef);
    return false;
  }

  // The slot gets the timer's event: uID is the timer's id, Data() its user data.
  void Fire(unsigned long id) {
    if (!m_repeat) KillTimer();
    if (!m_slot) return;
    EventTimer evt(nullptr);
    evt.uID = (unsigned int)id;
    evt.SetData(reinterpret_cast<void*>(m_data));
    m_slot->Run(&evt);
  }

 private:
  IEvtSlot* m_slot;
  DWORD m_tid = 0;
  unsigned long m_id = 0;
  BOOL m_repeat = FALSE;
  LPARAM m_data = 0;
};

void CALLBACK_OnTimer(HWND, UINT, unsigned long id, DWORD) {
  STimer* timer = nullptr;
  {
    std::lock_guard<std::mutex> guard(TimerLock());
    auto it = Timers().find({GetCurrentThreadId(), id});
    if (it != Timers().end()) {
      timer = it->second;
      // The slot may release the timer's last outside reference while it runs.
      if (!timer->TryAddRef()) timer = nullptr;
    }
  }
  if (!timer) {
    std::lock_guard<std::mutex> guard(TimerLock());
    if (!Timers().count({GetCurrentThreadId(), id})) ::KillTimer(NULL, id);
    return;
  }
  timer->Fire(id);
  timer->Release();
}

}  // namespace

ITimer* internal::NewTimer(IEvtSlot* slot) { return new STimer(slot); }

}  // namespace KUVO
