#include "kuvo4/SMessageLoop.h"

#include <algorithm>

namespace KUVO {

SMessageLoop::SMessageLoop(IMessageLoop* pParentLoop)
    : m_bQuit(false), m_bRunning(false), m_nExitCode(0), m_parent(pParentLoop), m_tid(GetCurrentThreadId()) {
  if (m_parent) m_parent->AddRef();
  // Make sure this thread has its queue, so tasks posted before Run can wake it.
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
}

SMessageLoop::~SMessageLoop() {
  std::deque<IRunnable*> tasks;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    tasks.swap(m_tasks);
    m_taskCount.store(0);
  }
  for (IRunnable* task : tasks) task->Release();
  if (m_parent) m_parent->Release();
}

BOOL SMessageLoop::AddMessageFilter(IMsgFilter* pMessageFilter) {
  if (!pMessageFilter) return FALSE;
  std::lock_guard<std::mutex> guard(m_lock);
  m_filters.push_back(pMessageFilter);
  return TRUE;
}

BOOL SMessageLoop::RemoveMessageFilter(IMsgFilter* pMessageFilter) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = std::find(m_filters.begin(), m_filters.end(), pMessageFilter);
  if (it == m_filters.end()) return FALSE;
  m_filters.erase(it);
  return TRUE;
}

BOOL SMessageLoop::AddIdleHandler(IIdleHandler* pIdleHandler) {
  if (!pIdleHandler) return FALSE;
  std::lock_guard<std::mutex> guard(m_lock);
  m_idleHandlers.push_back(pIdleHandler);
  m_idleCount.store(m_idleHandlers.size());
  return TRUE;
}

BOOL SMessageLoop::RemoveIdleHandler(IIdleHandler* pIdleHandler) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = std::find(m_idleHandlers.begin(), m_idleHandlers.end(), pIdleHandler);
  if (it == m_idleHandlers.end()) return FALSE;
  m_idleHandlers.erase(it);
  m_idleCount.store(m_idleHandlers.size());
  return TRUE;
}

BOOL SMessageLoop::PreTranslateMessage(MSG* pMsg) {
  std::vector<IMsgFilter*> filters;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    filters = m_filters;
  }
  // Latest filter first; a filter may remove itself while it runs.
  for (auto it = filters.rbegin(); it != filters.rend(); ++it)
    if ((*it)->PreTranslateMessage(pMsg)) return TRUE;
  return FALSE;
}

BOOL SMessageLoop::OnIdle(int /*nIdleCount*/) {
  // The common case, no idle handler, takes no copy and no lock.
  return m_idleCount.load(std::memory_order_relaxed) == 0 ? FALSE : RunIdleHandlers();
}

BOOL SMessageLoop::RunIdleHandlers() {
  std::vector<IIdleHandler*> handlers;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    handlers = m_idleHandlers;
  }
  BOOL more = FALSE;
  for (IIdleHandler* handler : handlers)
    if (handler->OnIdle()) more = TRUE;
  return more;
}

bool SMessageLoop::ReadyToBlock() {
  // Cleared before the count is read: a task queued after the read finds the flag clear and
  // posts a wake-up that ends the wait.
  if (m_wakePosted.load(std::memory_order_relaxed)) m_wakePosted.store(false);
  return m_taskCount.load() == 0;
}

int SMessageLoop::Run() {
  m_tid.store(GetCurrentThreadId());
  MSG msg;
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
  // A Quit that came before Run ends it at once, as a quit message would.
  m_bRunning.store(true);
  for (;;) {
    ExecutePendingTask();
    if (m_bQuit.load()) break;
    bool gotMsg = false;
    while (!m_bQuit.load() && PeekMsg(&msg, 0, 0, TRUE)) {
      gotMsg = true;
      if (msg.message == WM_QUIT) {
        m_nExitCode.store((int)msg.wParam);
        m_bQuit.store(true);
        break;
      }
      HandleMsg(&msg);
      ExecutePendingTask();
    }
    if (m_bQuit.load()) break;
    if (!gotMsg) WaitMsg();
  }
  m_bRunning.store(false);
  m_bQuit.store(false);
  return m_nExitCode.load();
}

BOOL SMessageLoop::IsRunning() const { return m_bRunning.load(); }

void SMessageLoop::OnMsg(MSG* pMsg) {
  TranslateMessage(pMsg);
  DispatchMessageA(pMsg);
}

void SMessageLoop::Quit(int exitCode) {
  m_nExitCode.store(exitCode);
  m_bQuit.store(true);
  Wake();
}

void SMessageLoop::Wake() {
  // A thread message counts as window input, so it ends a wait of the loop's thread.
  PostThreadMessageA(m_tid.load(), WM_NULL, 0, (LPARAM)this);
}

BOOL SMessageLoop::PostTask(const IRunnable* runable) {
  if (!runable) return FALSE;
  IRunnable* copy = runable->clone();
  if (!copy) return FALSE;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_tasks.push_back(copy);
    m_taskCount.store(m_tasks.size());
  }
  // One wake-up until the loop comes to wait again: it runs every queued task before that.
  if (!m_wakePosted.exchange(true)) Wake();
  return TRUE;
}

int SMessageLoop::RemoveTasksForObject(void* pObj) {
  std::vector<IRunnable*> removed;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
      if ((*it)->getObject() == pObj) {
        removed.push_back(*it);
        it = m_tasks.erase(it);
      } else {
        ++it;
      }
    }
    m_taskCount.store(m_tasks.size());
  }
  // Released outside the lock: a runnable's destructor may post or remove tasks itself.
  for (IRunnable* task : removed) task->Release();
  return (int)removed.size();
}

size_t SMessageLoop::GetPendingTaskCount() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_tasks.size();
}

void SMessageLoop::ExecutePendingTask() {
  // Only the tasks queued now: a task that posts again runs on the next round, so a self-posting
  // task cannot starve window input.
  size_t budget = m_taskCount.load();
  while (budget-- > 0) {
    IRunnable* task;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_tasks.empty()) break;
      task = m_tasks.front();
      m_tasks.pop_front();
      m_taskCount.store(m_tasks.size());
    }
    task->run();
    task->Release();
  }
}

BOOL SMessageLoop::PeekMsg(MSG* pMsg, UINT wMsgFilterMin, UINT wMsgFilterMax, BOOL bRemove) {
  return PeekMessageA(pMsg, NULL, wMsgFilterMin, wMsgFilterMax, bRemove ? PM_REMOVE : PM_NOREMOVE);
}

BOOL SMessageLoop::WaitMsg() {
  RunIdle();
  if (m_bQuit.load()) return FALSE;
  if (!ReadyToBlock()) return TRUE;  // tasks came meanwhile: the caller runs them
  MsgWaitForMultipleObjects(0, NULL, FALSE, INFINITE, QS_ALLINPUT);
  return TRUE;
}

BOOL SMessageLoop::HandleMsg(MSG* pMsg) {
  // Our own wake-ups carry nothing to dispatch.
  if (pMsg->hwnd == NULL && pMsg->message == WM_NULL) return FALSE;
  if (PreTranslateMessage(pMsg)) return FALSE;
  OnMsg(pMsg);
  return TRUE;
}

}  // namespace KUVO
