// Window: a host window made from layout/main. Its onMsg sees raw messages and its onEvt the
// framework's events; a button click (made here by the script itself, since nothing is drawn)
// updates a text and a second one ends the application.
import * as k from "kuvo4";
import * as os from "os";

const WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202;

globalThis.main = function (hInstance, workDir, args) {
  const provider = k.CreateKuvoFactory().CreateResProvider(1);
  k.InitFileResProvider(provider, workDir);
  k.GetApp().GetResProviderMgr().AddResProvider(provider);
  provider.Release(); // the manager keeps its own reference

  const host = new k.JsHostWnd("layout:main");
  let clicks = 0;
  host.onMsg = (hwnd, msg, wParam, lParam) => {
    if (msg === WM_LBUTTONDOWN) k.log(`mouse down at ${Number(lParam & 0xffffn)},${Number(lParam >> 16n)}`);
  };
  host.RequireEventForCtrlID(k.EVT_CMD, -1, true); // commands (and the host's init and exit) reach onEvt
  host.onEvt = (evt) => {
    if (evt.GetID() !== k.EVT_CMD) return false;
    const sender = k.toIWindow(evt.Sender());
    if (sender.GetName() === "quit") {
      k.GetApp().Quit(clicks);
    } else {
      clicks++;
      host.FindIChildByName("status").SetWindowText(`Hello #${clicks}`);
      k.log(`status: ${host.FindIChildByName("status").GetWindowText()}`);
    }
    return true;
  };
  host.Create(0, 0, 0, 0, 0);
  host.ShowWindow(1);

  // Click the buttons at their positions, as a user would.
  const click = (name) => {
    const rc = host.FindIChildByName(name).GetWindowRect();
    const lParam = ((rc.top + 5) << 16) | (rc.left + 5);
    host.SendMessage(WM_LBUTTONDOWN, 1, lParam);
    host.SendMessage(WM_LBUTTONUP, 0, lParam);
  };
  os.setTimeout(() => click("hello"), 10);
  os.setTimeout(() => click("hello"), 20);
  os.setTimeout(() => click("quit"), 30);
  const code = k.GetApp().Run(0);
  k.log(`the loop ended after ${code} hellos`);
  return 0;
};
