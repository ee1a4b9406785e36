// Window: a host window made from layout/main. Its onMsg sees raw messages and its onEvt the
// framework's events; a button click (made here by the script itself, since nothing is drawn)
// updates a text, the text then slides to the right on a property animator, and once it has
// arrived a right click on it opens a popup menu (menu/main), whose "Quit" ends the application.
import * as k from "kuvo4";
import { useFolderResources } from "../common/resources.js";
import * as os from "os";

const WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205;
const WM_KEYDOWN = 0x0100, VK_RETURN = 0x0d, VK_DOWN = 0x28, TPM_RETURNCMD = 0x0100;

globalThis.main = function (hInstance, workDir, args) {
  useFolderResources(workDir);

  const host = new k.JsHostWnd("layout:main");
  let clicks = 0;
  host.onMsg = (hwnd, msg, wParam, lParam) => {
    if (msg === WM_LBUTTONDOWN) k.log(`mouse down at ${Number(lParam & 0xffffn)},${Number(lParam >> 16n)}`);
  };
  host.RequireEventForCtrlID(k.EVT_CMD, -1, true); // commands (and the host's init and exit) reach onEvt
  // The buttons and the menu items share their command ids: 11 says hello, 2 quits.
  const command = (id) => {
    if (id === 2) {
      k.GetApp().Quit(clicks);
    } else if (id === 11) {
      clicks++;
      host.FindIChildByName("status").SetWindowText(`Hello #${clicks}`);
      k.log(`status: ${host.FindIChildByName("status").GetWindowText()}`);
    }
  };
  host.onEvt = (evt) => {
    if (evt.GetID() !== k.EVT_CMD) return false;
    command(k.toIWindow(evt.Sender()).GetID());
    return true;
  };
  const hwnd = host.Create(0, 0, 0, 0, 0);
  host.ShowWindow(1);

  // A right click on the status text raises its context-menu event: the menu pops up there and
  // runs until an item is chosen. The keys are the user's, posted before the menu takes them.
  const status = host.FindIChildByName("status");
  k.SConnect(status, k.EVT_CTXMENU, null, (evt) => {
    const pt = k.toEventCtxMenu(evt).pt;
    const menu = new k.SMenu();
    menu.LoadMenu("menu:main");
    for (const vk of [VK_DOWN, VK_DOWN, VK_RETURN]) host.PostMessage(WM_KEYDOWN, vk, 0);
    const id = menu.TrackPopupMenu(TPM_RETURNCMD, pt.x, pt.y, hwnd);
    k.log(`the menu chose ${id}`);
    command(id);
    return 1;
  });

  // Click windows at their positions, as a user would.
  const click = (name, down = WM_LBUTTONDOWN, up = WM_LBUTTONUP) => {
    const rc = host.FindIChildByName(name).GetWindowRect();
    const lParam = ((rc.top + 5) << 16) | (rc.left + 5);
    host.SendMessage(down, 1, lParam);
    host.SendMessage(up, 0, lParam);
  };
  // Slide the status text 30 pixels to the right in a quarter of a second, then open its menu.
  const left = new k.SPropertyValuesHolder();
  left.SetPropertyName("left");
  left.SetIntValues([10, 40]);
  const slide = new k.SPropertyAnimator();
  slide.SetPropertyValuesHolder(left);
  slide.SetTarget(status);
  slide.GetIValueAnimator().setDuration(250);
  slide.onAnimationEnd = () => {
    k.log(`status slid to x=${status.GetWindowRect().left}`);
    click("status", WM_RBUTTONDOWN, WM_RBUTTONUP);
  };
  os.setTimeout(() => click("hello"), 10);
  os.setTimeout(() => click("hello"), 20);
  os.setTimeout(() => slide.Start(0), 30);
  const code = k.GetApp().Run(0);
  k.log(`the loop ended after ${code} hellos`);
  return 0;
};
