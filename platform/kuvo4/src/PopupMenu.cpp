// The popup of a menu: one window per open level (the menu and the sub-menus opened from it), the
// input that moves through it, and the nested loop that keeps the thread's timers, posted messages
// and tasks running while it shows.
#include "PopupMenu.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Geometry.h"
#include "kuvo4/SApplication.h"
#include "kuvo4/SMessageLoop.h"

namespace KUVO {
namespace internal {

namespace {

// Geometry at 100 percent (README).
constexpr int kItemHeight = 24;
constexpr int kSeparatorHeight = 8;
constexpr int kMenuWidth = 160;
// Menus open within this distance of the origin: a level's place, its items' edges and the points
// tested against them are held to it (a level's window may reach one menu's size past it).
constexpr int kReach = 1 << 28;

const char kPopupClass[] = "KuvoPopupMenu";

int WithinReach(int v) { return std::min(std::max(v, -kReach), kReach); }

bool IsKeyMessage(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }
bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }
bool IsButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK ||
         msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK;
}

class PopupMenu;
thread_local PopupMenu* t_popup = nullptr;

LRESULT PopupWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

void RegisterPopupClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &PopupWndProc;
    wc.lpszClassName = kPopupClass;
    RegisterClassExA(&wc);
  });
}

class PopupMenu {
 public:
  PopupMenu(MenuKind kind, UINT flags, HWND owner, int scale)
      : m_kind(kind), m_flags(flags), m_owner(owner), m_scale(scale <= 0 ? 100 : std::max(10, std::min(1000, scale))) {}

  ~PopupMenu() { CloseLevelsAbove(-1); }

  MenuKind kind() const { return m_kind; }
  HWND InnermostWindow() const { return m_levels.empty() ? NULL : m_levels.back().hwnd; }

  UINT Run(const std::shared_ptr<MenuItems>& items, int x, int y, const tagRECT* exclude) {
    Level first;
    first.items = items;
    SIZE sz = LevelSize(first);
    int left = x, top = y;
    if (m_flags & TPM_CENTERALIGN)
      left = Diff(x, sz.cx / 2);
    else if (m_flags & TPM_RIGHTALIGN)
      left = Diff(x, sz.cx);
    if (m_flags & TPM_VCENTERALIGN)
      top = Diff(y, sz.cy / 2);
    else if (m_flags & TPM_BOTTOMALIGN)
      top = Diff(y, sz.cy);
    POINT origin = {WithinReach(left), WithinReach(top)};
    if (exclude) {
      RECT rc = RectAt(origin.x, origin.y, sz.cx, sz.cy), overlap;
      if (IntersectRect(&overlap, &rc, exclude)) origin.x = WithinReach(exclude->right);
    }
    OpenLevel(items, origin);
    RunLoop();
    return m_command;
  }

  void End(UINT command) {
    if (m_ended) return;
    m_ended = true;
    m_command = command;
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);  // wakes the loop wherever it waits
  }

  // A message of the owner or of a level window, or a click anywhere: true when the menu took it.
  bool TakeInput(const MSG& msg) {
    bool ours = msg.hwnd && (msg.hwnd == m_owner || IsLevelWindow(msg.hwnd));
    if (IsKeyMessage(msg.message)) {
      if (!ours) return false;
      // The menu has the keyboard: key-ups and characters go nowhere while it shows.
      if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) OnKey(msg.wParam);
      return true;
    }
    if (!IsMouseMessage(msg.message)) return false;
    if (!ours) {
      if (!IsButtonDown(msg.message)) return false;
      End(0);  // a click on another window
      return true;
    }
    RECT rc = {0, 0, 0, 0};
    GetWindowRect(msg.hwnd, &rc);
    POINT pt = PointPlus(POINT{rc.left, rc.top}, POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
    OnMouse(msg.message, POINT{WithinReach(pt.x), WithinReach(pt.y)});
    return true;
  }

 private:
  struct Level {
    std::shared_ptr<MenuItems> items;
    HWND hwnd = NULL;
    POINT origin = {0, 0};
    int hot = -1;  // the highlighted item, -1 for none
  };

  int ItemHeight(const MenuItem& item) const {
    return Scaled((item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight, m_scale);
  }
  static bool Selectable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

  SIZE LevelSize(const Level& level) const {
    int h = 0;
    for (const MenuItem& item : level.items->items) h = Sum(h, ItemHeight(item));
    return SIZE{Scaled(kMenuWidth, m_scale), std::min(h, kReach)};
  }
  RECT LevelRect(const Level& level) const {
    SIZE sz = LevelSize(level);
    RECT rc = RectAt(level.origin.x, level.origin.y, sz.cx, sz.cy);
    return RECT{rc.left, rc.top, WithinReach(rc.right), WithinReach(rc.bottom)};
  }
  // The top of item `index` in screen coordinates.
  int ItemTop(const Level& level, int index) const {
    int top = level.origin.y;
    const auto& items = level.items->items;
    for (int i = 0; i < index && i < (int)items.size(); ++i) top = Sum(top, ItemHeight(items[i]));
    return WithinReach(top);
  }
  // The item under a screen point, -1 for none. The point lies within the level, short of its
  // bottom, so an edge stopped at INT_MAX is past it.
  int ItemAt(const Level& level, POINT pt) const {
    RECT rc = LevelRect(level);
    if (!PtInRect(&rc, pt)) return -1;
    int top = level.origin.y;
    const auto& items = level.items->items;
    for (size_t i = 0; i < items.size(); ++i) {
      int bottom = Sum(top, ItemHeight(items[i]));
      if (pt.y >= top && pt.y < bottom) return (int)i;
      top = bottom;
    }
    return -1;
  }
  // The highlighted item of a level, when it still exists (a script may change the menu meanwhile).
  const MenuItem* Hot(const Level& level) const {
    const auto& items = level.items->items;
    return level.hot >= 0 && level.hot < (int)items.size() ? &items[level.hot] : nullptr;
  }

  bool IsLevelWindow(HWND hwnd) const {
    for (const Level& level : m_levels)
      if (level.hwnd == hwnd) return true;
    return false;
  }

  void OpenLevel(const std::shared_ptr<MenuItems>& items, POINT origin) {
    if (!items || (int)m_levels.size() > MenuItems::kMaxDepth) return;
    Level level;
    level.items = items;
    level.origin = origin;
    SIZE sz = LevelSize(level);
    RegisterPopupClass();
    level.hwnd = CreateWindowExA(0, kPopupClass, "", WS_POPUP | WS_VISIBLE, origin.x, origin.y, sz.cx, sz.cy, NULL,
                                 NULL, NULL, NULL);
    if (level.hwnd) SetWindowLongPtrA(level.hwnd, GWLP_USERDATA, (LONG_PTR)this);
    m_levels.push_back(level);
  }

  // Closes every level deeper than `depth` (-1 closes them all).
  void CloseLevelsAbove(int depth) {
    while ((int)m_levels.size() > depth + 1) {
      HWND hwnd = m_levels.back().hwnd;
      m_levels.pop_back();
      if (hwnd) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
      }
    }
  }

  // Opens the sub-menu of level `depth`'s highlighted item beside it.
  bool OpenHotSubMenu(int depth) {
    const Level& level = m_levels[depth];
    const MenuItem* hot = Hot(level);
    std::shared_ptr<MenuItems> sub = hot ? level.items->Sub(*hot) : nullptr;
    if (!sub) return false;
    POINT origin = {LevelRect(level).right, ItemTop(level, level.hot)};
    CloseLevelsAbove(depth);
    OpenLevel(sub, origin);
    return (int)m_levels.size() == depth + 2;
  }

  void Choose(const MenuItem& item) { End((UINT)item.id); }

  // Highlights item `index` of level `depth` (or nothing) and opens its sub-menu.
  void Hover(int depth, int index) {
    // Moving over the item whose sub-menu is open keeps that sub-menu as it is.
    if (index >= 0 && m_levels[depth].hot == index && (int)m_levels.size() > depth + 1) return;
    CloseLevelsAbove(depth);
    Level& level = m_levels[depth];
    const auto& items = level.items->items;
    level.hot = index >= 0 && index < (int)items.size() && Selectable(items[index]) ? index : -1;
    if (level.hot >= 0 && (items[level.hot].flags & MF_POPUP)) OpenHotSubMenu(depth);
  }

  // Moves the innermost level's highlight to the next selectable item in direction `step`,
  // from `from` (wrapping around).
  void MoveHot(int from, int step) {
    Level& level = m_levels.back();
    const auto& items = level.items->items;
    int n = (int)items.size();
    for (int k = 1; k <= n; ++k) {
      int i = ((from + step * k) % n + n) % n;
      if (Selectable(items[i])) {
        level.hot = i;
        return;
      }
    }
    level.hot = -1;
  }

  void OnKey(WPARAM vk) {
    Level& level = m_levels.back();
    int depth = (int)m_levels.size() - 1;
    int n = (int)level.items->items.size();
    switch (vk) {
      case VK_DOWN:
        MoveHot(Hot(level) ? level.hot : -1, 1);
        break;
      case VK_UP:
        MoveHot(Hot(level) ? level.hot : n, -1);
        break;
      case VK_HOME:
        MoveHot(-1, 1);
        break;
      case VK_END:
        MoveHot(n, -1);
        break;
      case VK_RIGHT:
        if (Hot(level) && OpenHotSubMenu(depth)) MoveHot(-1, 1);
        break;
      case VK_LEFT:
        if (depth > 0) CloseLevelsAbove(depth - 1);
        break;
      case VK_RETURN:
      case VK_SPACE:
        if (const MenuItem* hot = Hot(level)) {
          if (hot->flags & MF_POPUP) {
            if (OpenHotSubMenu(depth)) MoveHot(-1, 1);
          } else if (Selectable(*hot)) {
            Choose(*hot);
          }
        }
        break;
      case VK_ESCAPE:
        if (depth > 0)
          CloseLevelsAbove(depth - 1);
        else
          End(0);
        break;
      default:
        break;
    }
  }

  void OnMouse(UINT msg, POINT pt) {
    // Sub-menus lie over their parents: the innermost level under the point takes it.
    for (int depth = (int)m_levels.size() - 1; depth >= 0; --depth) {
      RECT rc = LevelRect(m_levels[depth]);
      if (!PtInRect(&rc, pt)) continue;
      int index = ItemAt(m_levels[depth], pt);
      bool chooses = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && (m_flags & TPM_RIGHTBUTTON));
      if (msg == WM_MOUSEMOVE || IsButtonDown(msg) || chooses) Hover(depth, index);
      if (chooses) {
        const MenuItem* hot = Hot(m_levels[depth]);
        if (hot && !(hot->flags & MF_POPUP)) Choose(*hot);
      }
      return;
    }
    if (IsButtonDown(msg)) End(0);  // a click outside the menu
  }

  void RunLoop() {
    SApplication* app = SApplication::getSingletonPtr();
    IMessageLoop* loop = app ? app->GetMsgLoop(0) : nullptr;
    if (loop) loop->AddRef();
    SMessageLoop* base = dynamic_cast<SMessageLoop*>(loop);
    MSG msg;
    while (!m_ended) {
      // The application ends (Quit): so does the popup, and the quit stays for the outer loop.
      if (base && base->IsQuitting()) End(0);
      // The owner went away: nothing can choose from the menu any more.
      if (!IsWindow(m_owner)) End(0);
      if (m_ended) break;
      if (loop) loop->ExecutePendingTask();
      bool gotMsg = false;
      while (!m_ended && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        gotMsg = true;
        if (msg.message == WM_QUIT) {
          PostQuitMessage((int)msg.wParam);  // the outer loop must see the quit too
          End(0);
          break;
        }
        if (TakeInput(msg)) continue;
        HandleNestedMsg(loop, &msg);
      }
      if (m_ended || gotMsg) continue;
      if (loop)
        loop->WaitMsg();
      else
        MsgWaitForMultipleObjects(0, NULL, FALSE, INFINITE, QS_ALLINPUT);
    }
    if (loop) loop->Release();
  }

  MenuKind m_kind;
  UINT m_flags;
  HWND m_owner;
  int m_scale;
  std::vector<Level> m_levels;
  bool m_ended = false;
  UINT m_command = 0;
};

LRESULT PopupWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Input sent (not posted) to a level window reaches the menu here.
  PopupMenu* popup = reinterpret_cast<PopupMenu*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (popup && popup == t_popup) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    if (popup->TakeInput(m)) return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

UINT RunPopupMenu(MenuKind kind, const std::shared_ptr<MenuItems>& items, UINT flags, int x, int y, HWND owner,
                  const tagRECT* exclude, int scale) {
  if (!items || t_popup || !IsWindow(owner) || GetWindowThreadProcessId(owner, NULL) != GetCurrentThreadId()) return 0;
  UINT command;
  {
    PopupMenu popup(kind, flags, owner, scale);
    t_popup = &popup;
    command = popup.Run(items, x, y, exclude);
    t_popup = nullptr;
  }
  if (command && !(flags & TPM_RETURNCMD) && IsWindow(owner))
    PostMessageA(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return command;
}

bool EndRunningPopup(bool extendedOnly) {
  if (!t_popup || (extendedOnly && t_popup->kind() != MenuKind::kMenuEx)) return false;
  t_popup->End(0);
  return true;
}

HWND RunningPopupWindow() { return t_popup ? t_popup->InnermostWindow() : NULL; }

}  // namespace internal
}  // namespace KUVO
