#include "qjsmessage.h"

namespace qjsbind {

namespace {

constexpr int kW = 1, kL = 2;

struct PointerMessage {
  UINT msg;
  int params;
};

// Messages whose handlers read through a parameter: creation records, texts, position and size
// records, notification records, device contexts and regions.
constexpr PointerMessage kPointerMessages[] = {
    {0x0001, kL},  // WM_CREATE
    {0x000C, kL},  // WM_SETTEXT
    {0x000D, kL},  // WM_GETTEXT
    {0x000F, kW},  // WM_PAINT (device context)
    {0x0014, kW},  // WM_ERASEBKGND (device context)
    {0x0024, kL},  // WM_GETMINMAXINFO
    {0x002B, kL},  // WM_DRAWITEM
    {0x002C, kL},  // WM_MEASUREITEM
    {0x002D, kL},  // WM_DELETEITEM
    {0x0039, kL},  // WM_COMPAREITEM
    {0x0046, kL},  // WM_WINDOWPOSCHANGING
    {0x0047, kL},  // WM_WINDOWPOSCHANGED
    {0x004A, kL},  // WM_COPYDATA
    {0x004E, kL},  // WM_NOTIFY
    {0x0053, kL},  // WM_HELP
    {0x007C, kL},  // WM_STYLECHANGING
    {0x007D, kL},  // WM_STYLECHANGED
    {0x0081, kL},  // WM_NCCREATE
    {0x0083, kL},  // WM_NCCALCSIZE
    {0x0085, kW},  // WM_NCPAINT (region)
    {0x0214, kL},  // WM_SIZING
    {0x0216, kL},  // WM_MOVING
    {0x02E0, kL},  // WM_DPICHANGED (window rectangle)
    {0x0317, kW},  // WM_PRINT (device context)
    {0x0318, kW},  // WM_PRINTCLIENT (device context)
    {0x0132, kW},  // WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC (device context)
    {0x0133, kW},      {0x0134, kW}, {0x0135, kW},      {0x0136, kW},
    {0x0137, kW},      {0x0138, kW}, {0x2ECC, kW | kL},  // the framework's menu and task messages
    {0x2ECD, kW | kL},
};

bool KnownOrZero(JSContext* ctx, LONG_PTR v) {
  return v == 0 || IsKnownObjectAddress(ctx, reinterpret_cast<const void*>(v));
}

}  // namespace

int PointerParamsOf(UINT msg) {
  for (const PointerMessage& m : kPointerMessages)
    if (m.msg == msg) return m.params;
  return 0;
}

WindowMessage::WindowMessage(CallState& st, const ArgList& a, int i) {
  if (st.failed) return;
  int32_t m = 0;
  int64_t w = 0, l = 0;
  if (!ConvInt32(st.ctx, a[i].get(), &m) || !ConvInt64(st.ctx, a[i + 1].get(), &w) ||
      !ConvInt64(st.ctx, a[i + 2].get(), &l)) {
    st.failed = true;
    return;
  }
  msg = static_cast<UINT>(m);
  wParam = static_cast<WPARAM>(w);
  lParam = static_cast<LPARAM>(l);
  int params = PointerParamsOf(msg);
  const char* what = "0 or an address handed out by the system for this message";
  if ((params & kW) && !KnownOrZero(st.ctx, static_cast<LONG_PTR>(wParam))) {
    ThrowArgType(st.ctx, i + 1, what);
    st.failed = true;
  } else if ((params & kL) && !KnownOrZero(st.ctx, lParam)) {
    ThrowArgType(st.ctx, i + 2, what);
    st.failed = true;
  }
}

}  // namespace qjsbind
