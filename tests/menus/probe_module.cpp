// A native script module for the menu and skin tests: what only native code sees of a menu (its
// items), of a skin (the pool, its margins and draws) and of a running popup (its window).
#include <kuvo4/kuvo4.h>

#include <string>

#include "menu_dump.h"
#include "qjsbind.h"

using namespace KUVO;

namespace {

std::string MenuItems(IMenu* menu) { return menutest::DumpMenu(dynamic_cast<SMenu*>(menu)); }
std::string MenuExItems(IMenuEx* menu) { return menutest::DumpMenu(dynamic_cast<SMenuEx*>(menu)); }

ISkinObj* SkinByName(const char* name, int scale) { return SSkinPool::GetSkinA(name, scale ? scale : 100); }

std::string RectText(const tagRECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

std::string SkinMargin(ISkinObj* skin) {
  SSkinObj* s = dynamic_cast<SSkinObj*>(skin);
  return s ? RectText(s->GetMargin()) : "none";
}

// "<count>:<index>:<alpha>:<l,t,r,b>" of the skin's last draw.
std::string SkinLastDraw(ISkinObj* skin) {
  SSkinObj* s = dynamic_cast<SSkinObj*>(skin);
  if (!s) return "none";
  const SSkinObj::DrawRecord& d = s->GetLastDraw();
  return std::to_string(d.count) + ":" + std::to_string(d.index) + ":" + std::to_string(d.alpha) + ":" +
         RectText(d.rect);
}

long RefCount(IObjRef* obj) {
  if (!obj) return -1;
  obj->AddRef();
  return obj->Release();
}

unsigned long MenuWindow() { return reinterpret_cast<unsigned long>(GetPopupMenuWindow()); }

// Posts to the running popup's innermost window; FALSE when none runs.
BOOL PostToMenu(unsigned msg, long wParam, long lParam) {
  HWND hwnd = GetPopupMenuWindow();
  return hwnd ? PostMessageA(hwnd, msg, static_cast<WPARAM>(wParam), lParam) : FALSE;
}

// The screen rectangle of the running popup's innermost window.
std::string MenuWindowRect() {
  RECT rc = {0, 0, 0, 0};
  HWND hwnd = GetPopupMenuWindow();
  return hwnd && GetWindowRect(hwnd, &rc) ? RectText(rc) : "none";
}

BOOL EndAnyMenu() { return EndMenu(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "MenuItems", &MenuItems);
  qjsbind::ExportFunc(m, "MenuExItems", &MenuExItems);
  qjsbind::ExportFunc(m, "SkinByName", &SkinByName);
  qjsbind::ExportFunc(m, "SkinMargin", &SkinMargin);
  qjsbind::ExportFunc(m, "SkinLastDraw", &SkinLastDraw);
  qjsbind::ExportFunc(m, "RefCount", &RefCount);
  qjsbind::ExportFunc(m, "MenuWindow", &MenuWindow);
  qjsbind::ExportFunc(m, "PostToMenu", &PostToMenu);
  qjsbind::ExportFunc(m, "MenuWindowRect", &MenuWindowRect);
  qjsbind::ExportFunc(m, "EndMenu", &EndAnyMenu);
  return m->def();
}
