// Objects ended from inside their own callbacks: a callback that closes, destroys, releases or lets
// go of the object that called it (or of the window or view that called that object) must never
// leave native code running on freed memory. One test per family of callback natives; each row
// lets the script's side go inside the callback (the last reference then belongs to native code
// that is still running) and prints what the script saw afterwards. Last, an object that the
// collector ends while its end sets off callbacks of others.
#include <gtest/gtest.h>

#include "rows.h"

using hostile::RunRows;

namespace {

// Host windows: the window's end gives up the reference that the window held while its own
// message (or a message of one of its children) is still being handled.
TEST(OwnCallbackEnds, HostWindows) {
  RunRows({
      {"closed by a posted WM_CLOSE after the script let go of it",
       R"JS(
        useLayouts();
        const seen = [];
        const hook = new k.MsgHandlerProxy();
        (() => {
          const host = new k.JsHostWnd("layout:main");
          host.Create(0, 0, 0, 0, 0);
          hook.InstallHook(host, {}, (h, m) => { if (m === 0x0010 || m === 0x0082) seen.push(m); });
          host.PostMessage(0x0010, 0, 0);  // WM_CLOSE: its default processing destroys the window
        })();
        std.gc();  // the script's side of the host goes; the window keeps the host
        for (let i = 0; i < 500 && seen.length < 2; i++) slice(5);
        print("R " + seen.join());
       )JS",
       {"16,130"}},
      {"destroyed from its own onMsg, dropped there",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:main"), seen = 0;
        host.onMsg = (hwnd, msg) => {
          if (msg === 0x0401) { seen++; host.DestroyWindow(); host = null; return 1; }
        };
        host.Create(0, 0, 0, 0, 0);
        host.PostMessage(0x0401, 0, 0);
        for (let i = 0; i < 500 && !seen; i++) slice(5);
        print("R " + show(() => [seen, host]));
       )JS",
       {"1,null"}},
      {"closed from its own window timer by a sent WM_CLOSE, dropped there",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:main"), ticks = 0;
        host.onMsg = (hwnd, msg) => {
          if (msg !== 0x0113 || !host) return;
          ticks++;
          const h = host;
          host = null;
          h.SendMessage(0x0010, 0, 0);
          std.gc();
          return 0;
        };
        host.Create(0, 0, 0, 0, 0);
        host.SetTimer(1, 1);
        for (let i = 0; i < 500 && !ticks; i++) slice(5);
        print("R " + ticks);
       )JS",
       {"1"}},
      // The dialog's own window is a child of the host in the second run: it ends with the host.
      {"closed by a posted WM_CLOSE while a dialog's modal loop runs",
       R"JS(
        useLayouts();
        for (const parented of [false, true]) {
          let host = new k.JsHostWnd("layout:main"), closed = 0;
          const hwnd = host.Create(0, 0, 0, 0, 0);
          const hook = new k.MsgHandlerProxy();
          hook.InstallHook(host, {}, (h, m) => { if (m === 0x0082) closed++; });
          const dlg = new k.JsHostDialog("layout:main");
          dlg.onMsg = (h, m) => {
            if (m !== 0x0110) return;  // WM_INITDIALOG: the loop is about to run
            os.setTimeout(() => {
              host.PostMessage(0x0010, 0, 0);
              host = null;
              std.gc();
              const end = () => (closed ? dlg.EndDialog(3) : os.setTimeout(end, 1));
              end();
            }, 1);
          };
          print("R " + show(() => [dlg.DoModal(parented ? hwnd : 0), closed, host]));
        }
       )JS",
       {"3,1,null", "-1,1,null"}},
      // The host is left open for the application's end to destroy, its script side gone.
      {"the application quit from the host's own handler, which lets go of the host",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:main");
        host.onMsg = (hwnd, msg) => {
          if (msg !== 0x0401) return;
          k.GetApp().Quit(0);
          host = null;
          std.gc();
          return 1;
        };
        host.Create(0, 0, 0, 0, 0);
        host.PostMessage(0x0401, 0, 0);
        print("R " + show(() => [k.GetApp().Run(0), host]));
       )JS",
       {"0,null"}},
  });
}

// Dialogs: ended, destroyed or closed while their modal loop runs, or while they are not modal.
TEST(OwnCallbackEnds, Dialogs) {
  RunRows({
      {"a dialog the script let go of, destroyed by its own message hook",
       R"JS(
        useLayouts();
        let dlg = new k.JsHostDialog("layout:main"), seen = 0;
        dlg.Create(0, 0, 0, 0, 0);
        const hook = new k.MsgHandlerProxy();
        hook.InstallHook(dlg, {}, (h, m) => {
          if (m !== 0x0401 || !dlg) return;
          seen++;
          const d = dlg;
          dlg = null;
          d.DestroyWindow();
          return 1;
        });
        dlg.PostMessage(0x0401, 0, 0);
        for (let i = 0; i < 500 && !seen; i++) slice(5);
        print("R " + show(() => [seen, dlg]));
       )JS",
       {"1,null"}},
      {"a modal dialog destroyed by its own window timer",
       R"JS(
        useLayouts();
        let ticks = 0;
        const dlg = new k.JsHostDialog("layout:main");
        dlg.onMsg = (h, m) => {
          if (m === 0x0110) dlg.SetTimer(7, 1);
          if (m === 0x0113 && !ticks) { ticks++; dlg.DestroyWindow(); return 0; }
        };
        print("R " + show(() => [dlg.DoModal(0), ticks, dlg.IsWindow()]));
       )JS",
       {"-1,1,0"}},
      {"a modal dialog closed (WM_CLOSE sent, then posted) from a timer and dropped inside its loop",
       R"JS(
        useLayouts();
        for (const how of ["SendMessage", "PostMessage"]) {
          let dlg = new k.JsHostDialog("layout:main");
          os.setTimeout(() => { dlg[how](0x0010, 0, 0); dlg = null; std.gc(); }, 1);
          print("R " + dlg.DoModal(0));
          std.gc();
          print("R " + dlg);
        }
       )JS",
       {"2", "null", "2", "null"}},
      {"EndDialog and a let-go from the dialog's own button",
       R"JS(
        useLayouts();
        let dlg = new k.JsHostDialog("layout:main"), evts = 0;
        dlg.onEvt = (e) => {
          if (e.GetID() !== k.EVT_CMD) return false;
          evts++;
          dlg.EndDialog(5);
          dlg.onEvt = null;
          return true;
        };
        os.setTimeout(() => { dlg.PostMessage(0x0201, 1, lp(50, 80)); dlg.PostMessage(0x0202, 0, lp(50, 80)); }, 1);
        print("R " + show(() => [dlg.DoModal(0), evts]));
       )JS",
       {"5,1"}},
  });
}

// Message and event hooks that take themselves off, end their window and let go of everything.
TEST(OwnCallbackEnds, Hooks) {
  RunRows({
      {"a message hook ends its native window and itself",
       R"JS(
        const f = k.CreateKuvoFactory();
        let w = f.CreateNativeWnd(), p = new k.MsgHandlerProxy(), seen = 0;
        w.CreateNative("a", 0, 0, 0, 0, 10, 10, 0, 0, 0);
        p.InstallHook(w, {}, (h, m) => {
          if (m !== 0x0401 || !w) return;
          seen++;
          const ww = w, pp = p;
          w = p = null;
          pp.UninstallHook(ww);
          ww.DestroyWindow();
          ww.Release();
          std.gc();
          return 5;
        });
        w.PostMessage(0x0401, 0, 0);
        for (let i = 0; i < 500 && !seen; i++) slice(5);
        std.gc();
        print("R " + show(() => [seen, w, p]));
       )JS",
       {"1,null,null"}},
      {"an event hook closes its host on a click and lets go of both",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:main"), ep = new k.EvtHandlerProxy(), seen = 0;
        host.Create(0, 0, 0, 0, 0);
        ep.InstallHook(host, {}, (e) => {
          if (e.GetID() !== k.EVT_CMD || !host) return false;
          seen++;
          ep.UninstallHook(host);
          host.DestroyWindow();
          host = ep = null;
          std.gc();
          return true;
        });
        host.PostMessage(0x0201, 1, lp(50, 80));
        host.PostMessage(0x0202, 0, lp(50, 80));
        for (let i = 0; i < 500 && !seen; i++) slice(5);
        print("R " + show(() => [seen, host, ep]));
       )JS",
       {"1,null,null"}},
  });
}

// Adapters whose callbacks take them off their view, let go of them and close the view's host.
TEST(OwnCallbackEnds, Adapters) {
  RunRows({
      {"a list adapter let go inside its own getView",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:lists");
        host.Create(0, 0, 0, 0, 0);
        let lv = k.QiIListView(host.FindIChildByName("lv")), a = new k.SLvAdapter(), asked = 0;
        a.onGetCount = () => 50;
        a.onGetView = (pos) => {
          asked++;
          if (pos !== 2 || !lv) return;
          lv.SetAdapter(0);
          lv.Release();
          host.DestroyWindow();
          lv = a = host = null;
          std.gc();
        };
        print("R " + show(() => lv.SetAdapter(a)));
        std.gc();
        print("R " + show(() => [asked, lv, a, host]));
       )JS",
       {"1", "3,null,null,null"}},
      {"a tree adapter let go inside its own getView",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:lists");
        host.Create(0, 0, 0, 0, 0);
        let tv = k.QiITreeView(host.FindIChildByName("tv")), a = new k.STvAdapter(), asked = 0;
        for (let i = 0; i < 5; i++) a.InsertItem(i, k.STVI_ROOT, k.STVI_LAST);
        a.onGetView = () => {
          if (asked++ !== 1 || !tv) return;
          tv.SetAdapter(0);
          tv.Release();
          host.DestroyWindow();
          tv = a = host = null;
          std.gc();
        };
        print("R " + show(() => tv.SetAdapter(a)));
        std.gc();
        print("R " + show(() => [asked, tv, a, host]));
       )JS",
       {"1", "2,null,null,null"}},
  });
}

// Animators and groups that let go of themselves from their own reports.
TEST(OwnCallbackEnds, Animators) {
  RunRows({
      {"an animator let go in its update and an animator let go at its end",
       R"JS(
        useLayouts();
        let a = new k.SValueAnimator(), b = new k.SValueAnimator(), updates = 0, ends = 0;
        a.LoadAniamtor("animator:short");
        b.LoadAniamtor("animator:short");
        a.onAnimationUpdate = () => { updates++; a = null; std.gc(); };
        b.onAnimationEnd = () => { ends++; b.Start(0); b = null; std.gc(); };
        a.Start(0);
        b.Start(0);
        for (let i = 0; i < 500 && !ends; i++) slice(5);
        print("R " + show(() => [updates > 0, ends, a, b]));
       )JS",
       {"true,1,null,null"}},
      {"an animator group let go at its end",
       R"JS(
        useLayouts();
        let g = new k.SAnimatorGroup(), x = new k.SValueAnimator(), ends = 0;
        x.LoadAniamtor("animator:short");
        g.AddAnimator(x.GetIValueAnimator());
        g.onAnimatorGroupEnd = () => { ends++; g.RemoveAnimator(x.GetIValueAnimator()); g = x = null; std.gc(); };
        x.Start(0);
        for (let i = 0; i < 500 && !ends; i++) slice(5);
        print("R " + show(() => [ends, g, x]));
       )JS",
       {"1,null,null"}},
  });
}

// A popup menu whose menu and owner go while it tracks.
TEST(OwnCallbackEnds, Menus) {
  RunRows({
      {"the menu destroyed and its owner closed from a timer while it tracks",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:main");
        const hwnd = host.Create(0, 0, 0, 0, 0);
        let m = new k.SMenuEx();
        m.AppendMenu(0, 100, "Open");
        m.AppendMenu(0, 101, "Save");
        os.setTimeout(() => {
          m.DestroyMenu();
          m = null;
          host.DestroyWindow();
          host = null;
          std.gc();
          os.setTimeout(() => k.EndMenuEx(0), 5);
        }, 1);
        print("R " + show(() => m.TrackPopupMenu(0x100, 50, 40, hwnd)));
        std.gc();
        print("R " + show(() => [m, host]));
       )JS",
       {"0", "null,null"}},
  });
}

// Event slots made by SConnect and timers whose slots end their own window or timer.
TEST(OwnCallbackEnds, Connections) {
  RunRows({
      {"a slot that unsubscribes itself and closes its window's host",
       R"JS(
        useLayouts();
        let host = new k.JsHostWnd("layout:main"), seen = 0;
        host.Create(0, 0, 0, 0, 0);
        let button = host.FindIChildByID(11);
        k.SConnect(button, k.EVT_CMD, null, () => {
          seen++;
          button.RemoveEvent(k.EVT_CMD);
          host.DestroyWindow();
          host = button = null;
          std.gc();
          return true;
        });
        host.PostMessage(0x0201, 1, lp(50, 80));
        host.PostMessage(0x0202, 0, lp(50, 80));
        for (let i = 0; i < 500 && !seen; i++) slice(5);
        print("R " + show(() => [seen, host, button]));
       )JS",
       {"1,null,null"}},
  });
}

// A drop target that takes itself off its window and lets go inside onDrop.
TEST(OwnCallbackEnds, DropTargets) {
  RunRows({
      {"a drop target let go inside its own onDrop",
       R"JS(
        useLayouts();
        const host = new k.JsHostWnd("layout:main");
        const hwnd = host.Create(0, 0, 0, 0, 0);
        host.EnableDragDrop();
        let panel = host.FindIChildByID(10), target = new k.SDropTarget(), seen = 0;
        target.onDrop = (count) => {
          seen = count;
          panel.UnregisterDragDrop();
          target = null;
          std.gc();
        };
        panel.RegisterDragDrop(target);
        print("R " + probe.DropFiles(hwnd, 50, 20, "/tmp/a|/tmp/b"));
        std.gc();
        print("R " + show(() => [seen, target]));
        host.DestroyWindow();
       )JS",
       {"0", "2,null"}},
  });
}

// The collector ends a dialog whose window the script made as a plain native window (CreateNative:
// the window holds no reference on the dialog). The dialog's window goes, and with it the window of
// a host inside it. No script runs while the collector finalizes (the engine frees the object
// around its finalizer), so the host's end goes unheard there; a callback that ran the collector
// again used to free the dialog's script object under its finalizer.
TEST(CollectorEnds, AWindowWithAHostInside) {
  RunRows({
      {"a dialog collected while a host lives in its window",
       R"JS(
        let dlg = new k.JsHostDialog();
        dlg.CreateNative("", 0, 0, 0, 0, 100, 100, 0, 0, 0);
        const host = new k.JsHostWnd();
        host.Create(dlg.GetHwnd());
        let exits = 0;
        host.onEvt = (e) => { if (e.GetID() === k.EVT_EXIT) { exits++; std.gc(); } return false; };
        dlg = null;
        std.gc();
        print("R " + show(() => [exits, host.IsWindow()]));
       )JS",
       {"0,0"}},
  });
}

}  // namespace
