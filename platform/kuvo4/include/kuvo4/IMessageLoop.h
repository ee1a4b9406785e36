// The message loop of a UI thread: dispatches window input, runs posted tasks and idle handlers.
#pragma once
#include "IRunnable.h"

namespace KUVO {

// Sees every message before it is dispatched; TRUE swallows it.
struct IMsgFilter {
  virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;
};

// Called when the loop is about to wait; TRUE asks to be called again before the next wait.
struct IIdleHandler {
  virtual BOOL OnIdle() = 0;
};

struct IMessageLoop : public IObjRef {
  virtual BOOL AddMessageFilter(IMsgFilter* pMessageFilter) = 0;
  virtual BOOL RemoveMessageFilter(IMsgFilter* pMessageFilter) = 0;
  virtual BOOL AddIdleHandler(IIdleHandler* pIdleHandler) = 0;
  virtual BOOL RemoveIdleHandler(IIdleHandler* pIdleHandler) = 0;
  virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;
  virtual BOOL OnIdle(int nIdleCount) = 0;
  // Loops until Quit (or WM_QUIT) and returns the exit code.
  virtual int Run() = 0;
  virtual BOOL IsRunning() const = 0;
  // Translates and dispatches one message.
  virtual void OnMsg(MSG* pMsg) = 0;
  // Ends Run with `exitCode`; callable from any thread.
  virtual void Quit(int exitCode = 0) = 0;
  // Keeps a clone of the runnable and runs it once on the loop's thread; any thread.
  virtual BOOL PostTask(const IRunnable* runable) = 0;
  // Drops the queued runnables whose getObject() is `pObj`; returns how many.
  virtual int RemoveTasksForObject(void* pObj) = 0;
  virtual void ExecutePendingTask() = 0;
  virtual BOOL PeekMsg(MSG* pMsg, UINT wMsgFilterMin, UINT wMsgFilterMax, BOOL bRemove) = 0;
  // Called whenever the loop has nothing to do. TRUE: input may be waiting; FALSE: loop again.
  virtual BOOL WaitMsg() = 0;
  // PreTranslateMessage, then OnMsg unless a filter took the message. FALSE when swallowed.
  virtual BOOL HandleMsg(MSG* pMsg) = 0;
};

}  // namespace KUVO
