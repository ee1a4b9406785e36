/*
 * Offers a host window's or dialog's messages and events to script callbacks before the
 * framework's maps. The Require members edit three filter sets, which ProcessWindowMessage and
 * EventPasses consult. Whatever the script leaves unhandled falls through to T. Both T variants
 * are instantiated here.
 */
#include "JsHostWnd.h"

#include "MsgHandle.h"
#include "qjsevents.h"

using namespace KUVO;

namespace {

// The filter flags add only for the boolean true.
bool IsTrue(const qjsbind::Value& v) { return v.tag() == JS_TAG_BOOL && v.ToBool(); }

// Adding a key already present, or removing one that is absent, changes nothing.
template <class Set, class Key>
void Toggle(Set& set, Key key, bool add) {
  if (add)
    set.insert(std::move(key));
  else
    set.erase(key);
}

}  // namespace

template <class T>
JsHostWnd<T>::JsHostWnd(JSContext* ctx, const char* layoutName)
    : T(layoutName),
      qjsbind::ScriptCallbacks<JsHostWnd<T>>(ctx, qjsbind::CallbackThis::kHandlerOrSelf,
                                             {&onMsg, &onEvt}) {}

template <class T>
JsHostWnd<T>::~JsHostWnd() = default;

template <class T>
void JsHostWnd<T>::RequireEventForCtrlID(int evtId, int ctrlId, const qjsbind::Value& add) {
  Toggle(evtIdFilter_, std::make_pair(evtId, ctrlId), IsTrue(add));
}

template <class T>
void JsHostWnd<T>::RequireEventForCtrlName(int evtId, const qjsbind::TextOr0& name, const qjsbind::Value& add) {
  if (name.get()) Toggle(evtNameFilter_, std::make_pair(evtId, std::string(name.get())), IsTrue(add));
}

template <class T>
void JsHostWnd<T>::RequireMessage(UINT msg, const qjsbind::Value& add) {
  Toggle(msgFilter_, static_cast<int>(msg), IsTrue(add));
}

template <class T>
BOOL JsHostWnd<T>::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                        DWORD dwMsgMapID) {
  // In message map 0 only, scaling is set up at dialog creation and a DPI change is applied before
  // the script sees the message.
  if (dwMsgMapID == 0) {
    if (uMsg == WM_INITDIALOG) {
      this->ScaleHost(hWnd);
      lResult = 0;
    } else if (uMsg == WM_DPICHANGED) {
      if (this->IsDpiAware()) {
        // The new DPI is the high word of wParam; for example, 144 dpi gives 144*100/96 = 150
        // percent before NormalizeScale.
        int dpi = static_cast<int>((static_cast<uint32_t>(wParam) >> 16) & 0xFFFF);
        WORD scale = static_cast<WORD>(SDpiScale::NormalizeScale(dpi * 100 / 96));
        this->HandleScaleChange(scale, reinterpret_cast<const tagRECT*>(lParam));
      }
      lResult = 0;
    }
  }
  // An empty message filter lets every message through, and a callback that reports the message
  // handled ends it here.
  if (onMsg.IsObject() && (msgFilter_.empty() || msgFilter_.count(static_cast<int>(uMsg))) &&
      RunMsgCallback(*this, onMsg, hWnd, uMsg, wParam, lParam, &lResult))
    return TRUE;
  return T::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

template <class T>
bool JsHostWnd<T>::EventPasses(IEvtArgs* evt) const {
  int id = evt->GetID();
  // Init and exit events always pass, as does every event while both filters are empty.
  if (id == EVT_INIT || id == EVT_EXIT || (evtIdFilter_.empty() && evtNameFilter_.empty())) return true;
  IObject* sender = evt->Sender();
  // A named sender passes on its exact UTF-8 name or on "*". An unnamed or unmatched sender falls
  // to the id set, where -1 matches any sender.
  if (const wchar_t* wide = sender->GetName()) {
    SStringA name = SStrCpCvt::CvtW2A(SStringW(wide), CP_UTF8);
    if (evtNameFilter_.count(std::make_pair(id, std::string(name.c_str(), name.GetLength()))) ||
        evtNameFilter_.count(std::make_pair(id, std::string("*"))))
      return true;
  }
  return evtIdFilter_.count(std::make_pair(id, sender->GetID())) || evtIdFilter_.count(std::make_pair(id, -1));
}

template <class T>
BOOL JsHostWnd<T>::_HandleEvent(IEvtArgs* evt) {
  if (evt && evt->Sender() && onEvt.IsFunction() && EventPasses(evt)) {
    qjsbind::EventDelivery delivery(onEvt.context(), evt);  // the event object answers only while this runs
    if (this->Invoke(onEvt, evt).Truthy()) return TRUE;
  }
  return T::_HandleEvent(evt);
}

template class JsHostWnd<SHostWnd>;
template class JsHostWnd<SHostDialog>;
