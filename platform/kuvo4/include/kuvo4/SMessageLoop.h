// The framework's message loop of a UI thread.
//
// Ownership: a loop keeps its parent loop with a reference, and each queued task with one (its
// own clone). Message filters and idle handlers are not counted: each removes itself before it
// goes (no script can add one).
#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "IMessageLoop.h"

namespace KUVO {

class KUVO_EXPORT SMessageLoop : public TObjRefImpl<IMessageLoop> {
 public:
  // Keeps a reference on the parent loop.
  explicit SMessageLoop(IMessageLoop* pParentLoop = NULL);
  virtual ~SMessageLoop();

  BOOL AddMessageFilter(IMsgFilter* pMessageFilter) override;
  BOOL RemoveMessageFilter(IMsgFilter* pMessageFilter) override;
  BOOL AddIdleHandler(IIdleHandler* pIdleHandler) override;
  BOOL RemoveIdleHandler(IIdleHandler* pIdleHandler) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnIdle(int nIdleCount) override;
  int Run() override;
  BOOL IsRunning() const override;
  void OnMsg(MSG* pMsg) override;
  void Quit(int exitCode = 0) override;
  BOOL PostTask(const IRunnable* runable) override;
  int RemoveTasksForObject(void* pObj) override;
  void ExecutePendingTask() override;
  BOOL PeekMsg(MSG* pMsg, UINT wMsgFilterMin, UINT wMsgFilterMax, BOOL bRemove) override;
  BOOL WaitMsg() override;
  BOOL HandleMsg(MSG* pMsg) override;

  IMessageLoop* GetParentLoop() const { return m_parent; }  // borrowed
  DWORD GetThreadId() const { return m_tid.load(); }
  size_t GetPendingTaskCount() const;
  // Quit was asked and Run has not ended yet; nested loops (popup menus) end when it is set.
  BOOL IsQuitting() const { return m_bQuit.load(); }

 protected:
  // The idle step: gives the idle handlers their turn.
  void RunIdle() { OnIdle(0); }
  // Called right before the loop's thread blocks in a wait: re-arms the wake-up of PostTask and
  // answers false when a task is already queued, so the wait must not begin.
  bool ReadyToBlock();

  // Set by Quit (or WM_QUIT); a derived WaitMsg returns FALSE at once while it is set.
  std::atomic<bool> m_bQuit;
  std::atomic<bool> m_bRunning;
  std::atomic<int> m_nExitCode;

 private:
  void Wake();
  BOOL RunIdleHandlers();

  IMessageLoop* m_parent;  // one reference
  std::atomic<DWORD> m_tid;
  mutable std::mutex m_lock;
  std::deque<IRunnable*> m_tasks;
  std::vector<IMsgFilter*> m_filters;
  std::vector<IIdleHandler*> m_idleHandlers;
  // Mirrors of the sizes, written under m_lock: a turn with nothing queued takes no lock.
  std::atomic<size_t> m_taskCount{0};
  std::atomic<size_t> m_idleCount{0};
  // A wake-up was posted for the queued tasks and the loop has not come to block since: further
  // tasks need none. Cleared only right before a wait, so a wake-up message that a nested loop
  // eats can never leave tasks behind a blocked wait.
  std::atomic<bool> m_wakePosted{false};
};

// One message taken by a nested loop (a modal dialog, a popup menu): handled by the thread's
// loop, whose tasks then get their turn, or sent straight to its window when there is no loop.
inline void HandleNestedMsg(IMessageLoop* loop, MSG* msg) {
  if (loop) {
    loop->HandleMsg(msg);
    loop->ExecutePendingTask();
  } else {
    TranslateMessage(msg);
    DispatchMessageA(msg);
  }
}

}  // namespace KUVO
