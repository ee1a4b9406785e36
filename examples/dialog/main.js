// Dialog: a button opens a modal sign-in dialog (layout/signin). DoModal runs a nested message
// loop until the dialog ends, and answers how it ended: 1 for OK (the button with id 1), 2 for
// Cancel (id 2, Escape or closing it). The script plays the user: the first time it types a name,
// ticks "Remember me" and clicks OK; the second time it changes its mind and presses Escape.
import * as k from "kuvo4";
import { useFolderResources } from "../common/resources.js";

const WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_KEYDOWN = 0x0100, WM_CHAR = 0x0102;
const WM_INITDIALOG = 0x0110, VK_ESCAPE = 0x1b, IDOK = 1;

// Posts a click at the middle of a window of `wnd` (a host or a dialog).
function click(wnd, name) {
  const rc = wnd.FindIChildByName(name).GetWindowRect();
  const at = (((rc.top + rc.bottom) >> 1) << 16) | ((rc.left + rc.right) >> 1);
  wnd.PostMessage(WM_LBUTTONDOWN, 1, at);
  wnd.PostMessage(WM_LBUTTONUP, 0, at);
}

const user = { name: "", remember: false };

// Opens the dialog; `play` posts the user's input once the dialog is there.
function signIn(play) {
  const dlg = new k.JsHostDialog("layout:signin");
  dlg.onMsg = (hwnd, msg) => {
    if (msg === WM_INITDIALOG) {
      dlg.FindIChildByName("name").SetWindowText(user.name);
      play(dlg);
    }
  };
  // OK comes as a command first: read the fields while the dialog is still there.
  dlg.onEvt = (evt) => {
    if (evt.GetID() === k.EVT_CMD && k.toIWindow(evt.Sender()).GetID() === IDOK) {
      user.name = dlg.FindIChildByName("name").GetWindowText();
      user.remember = dlg.FindIChildByName("remember").IsChecked() !== 0;
    }
    return false; // not handled here: the dialog goes on to end with OK
  };
  return dlg.DoModal();
}

globalThis.main = function (hInstance, workDir, args) {
  useFolderResources(workDir);

  const host = new k.JsHostWnd("layout:main");
  const status = () => host.FindIChildByName("status");
  let round = 0;
  host.onEvt = (evt) => {
    if (evt.GetID() !== k.EVT_CMD) return false;
    round++;
    const answer = signIn((dlg) => {
      if (round === 1) {
        click(dlg, "name"); // focus the field, then type into it
        for (const ch of "Ada") dlg.PostMessage(WM_CHAR, ch.charCodeAt(0), 0);
        click(dlg, "remember");
        click(dlg, "ok");
      } else {
        dlg.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
      }
    });
    // DoModal's answer is a BigInt.
    if (answer === 1n) status().SetWindowText(`Signed in as ${user.name}${user.remember ? ", remembered" : ""}`);
    k.log(`the dialog ended with ${answer}; status: ${status().GetWindowText()}`);
    if (round === 1) click(host, "signIn");
    else k.GetApp().Quit(0);
    return true;
  };
  host.Create(0, 0, 0, 0, 0);
  host.ShowWindow(1);
  click(host, "signIn");
  return k.GetApp().Run(0);
};
