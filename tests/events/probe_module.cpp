// A native script module for the event tests: it raises any of the framework's event structures
// on a window, as controls do, with every field preset to a known value, and reports what the
// framework sees of the event once its delivery has returned.
//
// Presets: field k (from 0, in table order) of an event gets its type's pattern: int -(1000 + k),
// unsigned int 4294967200 + k, unsigned short 65500 + k, long -(2^40) - k, unsigned long
// 0xFFFF0000DEADBE00 + k, void* 0x10000 + k, POINT (k, -k), SIZE (10 + k, 20 + k), RECT
// (1 + k, 2 + k, 3 + k, 4 + k), SYSTEMTIME 2024-2-(4)-29 13:14:15.(16 + k), the mouse-click id
// MOUSE_RBTN_UP, the slider action SBA_MOUSE_UP, a string "preset", the window itself, an inner
// EventMenuCmd with menuId 77, and no animation.
#include <kuvo4/kuvo4.h>

#include <string>

#include "qjsbind.h"

using namespace KUVO;

namespace {

SStringA g_preset;

template <class E>
void Preset(E& v, int k, IWindow*, IEvtArgs*, typename std::enable_if<std::is_enum<E>::value>::type* = nullptr) {
  if constexpr (std::is_same<E, _MouseClickId>::value)
    v = MOUSE_RBTN_UP;
  else
    v = SBA_MOUSE_UP;
  (void)k;
}
void Preset(int& v, int k, IWindow*, IEvtArgs*) { v = -(1000 + k); }
void Preset(unsigned int& v, int k, IWindow*, IEvtArgs*) { v = 4294967200u + static_cast<unsigned>(k); }
void Preset(unsigned short& v, int k, IWindow*, IEvtArgs*) { v = static_cast<unsigned short>(65500 + k); }
void Preset(long& v, int k, IWindow*, IEvtArgs*) { v = -(1L << 40) - k; }
void Preset(unsigned long& v, int k, IWindow*, IEvtArgs*) { v = 0xFFFF0000DEADBE00ul + static_cast<unsigned>(k); }
void Preset(void*& v, int k, IWindow*, IEvtArgs*) { v = reinterpret_cast<void*>(static_cast<uintptr_t>(0x10000 + k)); }
void Preset(tagPOINT& v, int k, IWindow*, IEvtArgs*) { v = tagPOINT{k, -k}; }
void Preset(tagSIZE& v, int k, IWindow*, IEvtArgs*) { v = tagSIZE{10 + k, 20 + k}; }
void Preset(tagRECT& v, int k, IWindow*, IEvtArgs*) { v = tagRECT{1 + k, 2 + k, 3 + k, 4 + k}; }
void Preset(_SYSTEMTIME& v, int k, IWindow*, IEvtArgs*) {
  v = _SYSTEMTIME{2024, 2, 4, 29, 13, 14, 15, static_cast<WORD>(16 + k)};
}
void Preset(IStringA*& v, int, IWindow*, IEvtArgs*) {
  g_preset = "preset";
  v = &g_preset;
}
void Preset(IWindow*& v, int, IWindow* wnd, IEvtArgs*) { v = wnd; }
void Preset(IEvtArgs*& v, int, IWindow*, IEvtArgs* inner) { v = inner; }
void Preset(IAnimation*& v, int, IWindow*, IEvtArgs*) { v = nullptr; }

template <class E>
std::string Show(E v, typename std::enable_if<std::is_enum<E>::value>::type* = nullptr) {
  return std::to_string(static_cast<int>(v));
}
std::string Show(int v) { return std::to_string(v); }
std::string Show(unsigned int v) { return std::to_string(v); }
std::string Show(unsigned short v) { return std::to_string(v); }
std::string Show(long v) { return std::to_string(v); }
std::string Show(unsigned long v) { return std::to_string(v); }
std::string Show(void* v) { return std::to_string(reinterpret_cast<uintptr_t>(v)); }
std::string Show(const tagPOINT& v) { return std::to_string(v.x) + "," + std::to_string(v.y); }
std::string Show(const tagSIZE& v) { return std::to_string(v.cx) + "," + std::to_string(v.cy); }
std::string Show(const tagRECT& v) {
  return std::to_string(v.left) + "," + std::to_string(v.top) + "," + std::to_string(v.right) + "," +
         std::to_string(v.bottom);
}
std::string Show(const _SYSTEMTIME& v) {
  std::string out;
  for (WORD w : {v.wYear, v.wMonth, v.wDayOfWeek, v.wDay, v.wHour, v.wMinute, v.wSecond, v.wMilliseconds})
    out += (out.empty() ? "" : ",") + std::to_string(w);
  return out;
}
std::string Show(IStringA* v) { return v ? std::string("text:") + v->c_str() : "0"; }
std::string Show(IWindow* v) {
  if (!v) return "0";
  const char* name = v->GetNameA();
  return std::string("window:") + (name ? name : "");
}
std::string Show(IEvtArgs* v) {
  if (!v) return "0";
  const wchar_t* cls = v->GetObjectClass();
  std::string out = "event:";
  for (; cls && *cls; cls++) out += static_cast<char>(*cls);
  return out;
}
std::string Show(IAnimation* v) { return std::to_string(reinterpret_cast<uintptr_t>(v)); }

// Raises event `row` (0-based, the order of the event classes) on the window named `name` of
// `host` and answers "handled|member=value;..." as the framework sees the event afterwards.
std::string Raise(IHostWnd* host, const char* name, int row) {
  IWindow* wnd = host ? host->FindIChildByNameA(name) : nullptr;
  if (!wnd) return "no window";
  EventMenuCmd inner(wnd);
  inner.menuId = 77;
  int index = 0;
#define KUVO_RW(member, type) f(#member, e.member);
#define KUVO_RO(member, type) f(#member, e.member);
#define KUVO_EVENT(cls, id, fwname, fields)                                       \
  if (row == index++) {                                                           \
    cls e(wnd);                                                                   \
    int k = 0;                                                                    \
    {                                                                             \
      auto f = [&](const char*, auto& m) { Preset(m, k++, wnd, &inner); };        \
      fields                                                                      \
    }                                                                             \
    BOOL handled = wnd->FireEvent(&e);                                            \
    std::string out = handled ? "1|" : "0|";                                      \
    {                                                                             \
      auto f = [&](const char* n, auto& m) { out += n + ("=" + Show(m)) + ";"; }; \
      fields                                                                      \
    }                                                                             \
    return out;                                                                   \
  }
#define KUVO_EVENT_SHOWN(cls, id, fwname, declared, shown) KUVO_EVENT(cls, id, fwname, shown)
#include <kuvo4/SEvents.def>
#undef KUVO_RW
#undef KUVO_RO
  return "no such event";
}

std::string g_timerLog;

// A native slot callback: records the event each call got, with its user data.
BOOL OnTimerSlot(IEvtArgs* e, void*) {
  if (!g_timerLog.empty()) g_timerLog += ";";
  g_timerLog += Show(e);
  if (e) g_timerLog += " data=" + std::to_string(reinterpret_cast<uintptr_t>(e->Data()));
  return TRUE;
}

FunCallback TimerCallback() { return &OnTimerSlot; }
std::string TimerLog() { return g_timerLog; }

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "Raise", &Raise);
  qjsbind::ExportFunc(m, "TimerCallback", &TimerCallback);
  qjsbind::ExportFunc(m, "TimerLog", &TimerLog);
  return m->def();
}
