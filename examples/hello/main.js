// Hello: logs through the framework log, waits for a timer and a promise inside the application's
// message loop, then quits the loop with the code that main returns.
import { log, log2, GetApp } from "kuvo4";
import * as os from "os";

function later(ms, value) {
  return new Promise((resolve) => os.setTimeout(() => resolve(value), ms));
}

globalThis.main = function (hInstance, workDir, args) {
  log("hello from " + workDir);
  const app = GetApp();
  later(50, 42).then((answer) => {
    log2("timer fired, the answer is " + answer, 2);
    app.Quit(answer === 42 ? 0 : 1);
  });
  const code = app.Run(0);
  log("message loop ended with " + code);
  return code;
};
