// JsHostWnd<T>: a framework host window (T = SHostWnd) or dialog (T = SHostDialog) whose messages
// and events are offered to script callbacks first: onMsg (raw messages, filtered by
// RequireMessage) and onEvt (framework events, filtered by event id with sender id or name);
// what the script leaves unhandled goes to the framework's maps.
//
// Lifetime: the script object holds the first reference and the framework another while the
// native window exists. The finalizer gives up the script's side only (callbacks, own script
// object), so a window that is still open is never destroyed by the collector: it goes when its
// last holder releases it, and makes no script calls from then on.
#pragma once

#include <kuvo4/kuvo4.h>

#include <set>
#include <string>
#include <utility>

#include "qjsbind.h"

template <class T>
class JsHostWnd final : public T,
                        public qjsbind::ScriptCallbacks<JsHostWnd<T>>,
                        public KUVO::SDpiHandler<JsHostWnd<T>> {
 public:
  JsHostWnd(JSContext* ctx, const char* layoutName);
  ~JsHostWnd() override;

  // ---- script members ----
  void RequireEventForCtrlID(int evtId, int ctrlId, const qjsbind::Value& add);
  void RequireEventForCtrlName(int evtId, const qjsbind::TextOr0& name, const qjsbind::Value& add);
  void RequireMessage(UINT msg, const qjsbind::Value& add);
  void SetPresenter(KUVO::IHostPresenter* presenter) override { KUVO::SHostWnd::SetPresenter(presenter); }
  int GetScale() const override { return KUVO::SHostWnd::GetScale(); }

  qjsbind::Value onMsg;
  qjsbind::Value onEvt;

  // ---- what the framework calls ----
  BOOL _HandleEvent(KUVO::IEvtArgs* evt) override;
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID) override;

 private:
  bool EventPasses(KUVO::IEvtArgs* evt) const;

  std::set<std::pair<int, int>> evtIdFilter_;            // (event id, sender id); -1: any sender
  std::set<std::pair<int, std::string>> evtNameFilter_;  // (event id, UTF-8 name); "*": any named sender
  std::set<int> msgFilter_;
};

extern template class JsHostWnd<KUVO::SHostWnd>;
extern template class JsHostWnd<KUVO::SHostDialog>;
