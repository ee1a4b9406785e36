// A host window from a layout: two clicks on a button change a text, a timer and an animation run
// on the window's thread, and the window ends before the application.
import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";

const WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202;

globalThis.main = function (hInstance, workDir) {
  const app = k.GetApp();
  const provider = k.CreateKuvoFactory().CreateResProvider(1);
  k.InitFileResProvider(provider, workDir);
  app.GetResProviderMgr().AddResProvider(provider);
  provider.Release();

  const host = new k.JsHostWnd("layout:main");
  host.RequireEventForCtrlID(k.EVT_CMD, -1, true);
  let clicks = 0;
  host.onEvt = (evt) => {
    if (evt.GetID() !== k.EVT_CMD || k.toIWindow(evt.Sender()).GetID() !== 11) return false;
    clicks++;
    host.FindIChildByName("status").SetWindowText("clicked " + clicks);
    if (clicks === 2) slide.GetIValueAnimator().start(0);
    return true;
  };
  host.Create(0, 0, 0, 0, 0);
  host.ShowWindow(1);

  const status = host.FindIChildByName("status");
  const left = new k.SPropertyValuesHolder();
  left.SetPropertyName("left");
  left.SetIntValues([10, 40]);
  const slide = new k.SPropertyAnimator();
  slide.SetPropertyValuesHolder(left);
  slide.SetTarget(status);
  slide.GetIValueAnimator().setDuration(50);
  slide.onAnimationEnd = () => app.Quit(0);

  const click = () => {
    const rc = host.FindIChildByName("hello").GetWindowRect();
    const lParam = ((rc.top + 5) << 16) | (rc.left + 5);
    host.SendMessage(WM_LBUTTONDOWN, 1, lParam);
    host.SendMessage(WM_LBUTTONUP, 0, lParam);
  };
  os.setTimeout(click, 0);
  os.setTimeout(click, 0);
  app.Run(0);
  std.out.puts("memcheck: " + status.GetWindowText() + " at " + status.GetWindowRect().left + "\n");
  host.DestroyWindow();
  return 0;
};
