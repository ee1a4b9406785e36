// Animation: a value animator counts a progress text up to 100%, then a property animator slides
// a box to the right while fading it in. An animator set plays the two in sequence. Animators run
// on the thread's frame timer (about 60 frames a second) inside the message loop.
import * as k from "kuvo4";
import { useFolderResources } from "../common/resources.js";

globalThis.main = function (hInstance, workDir, args) {
  useFolderResources(workDir);

  const host = new k.JsHostWnd("layout:main");
  host.Create(0, 0, 0, 0, 0);
  host.ShowWindow(1);
  const progress = host.FindIChildByName("progress");
  const box = host.FindIChildByName("box");

  // A value animator from the resource animator/loading: 0 to 100 in 400 ms. Each frame reports
  // the value reached; the text follows it.
  const loading = new k.SValueAnimator();
  loading.LoadAniamtor("animator:loading");
  let frames = 0;
  loading.onAnimationUpdate = (self, value) => {
    frames++;
    progress.SetWindowText(`Loading ${value}%`);
  };
  loading.onAnimationEnd = () => k.log(`progress: ${progress.GetWindowText()}`);

  // A property animator moves a window through value holders named after its properties.
  const left = new k.SPropertyValuesHolder();
  left.SetPropertyName("left");
  left.SetIntValues([10, 250]);
  const alpha = new k.SPropertyValuesHolder();
  alpha.SetPropertyName("alpha");
  alpha.SetIntValues([0, 255]);
  const slide = new k.SPropertyAnimator();
  slide.SetPropertyValuesHolders([left, alpha]);
  slide.SetTarget(box);
  slide.GetIValueAnimator().setDuration(300);
  slide.onAnimationStart = () => k.log(`the box starts at x=${box.GetWindowRect().left}`);
  slide.onAnimationEnd = () => k.log(`the box arrived at x=${box.GetWindowRect().left}, alpha ${box.GetAlpha()}`);

  // The set plays its animators one after the other (mode 1; 0 plays them together).
  const show = new k.SAnimatorSet();
  show.AddAnimator(loading);
  show.AddAnimator(slide);
  show.SetPlayMode(1);
  show.onAnimationEnd = () => {
    k.log(`all done, the progress took ${frames} frames`);
    k.GetApp().Quit(0);
  };
  show.Start(0); // 0: the thread's own frame timer
  return k.GetApp().Run(0);
};
