// An engine worker: a message there and an answer back, then the worker ends.
import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";

globalThis.main = function (hInstance, workDir) {
  const app = k.GetApp();
  let answer = "no answer";
  const w = new os.Worker(workDir + "/worker_child.js");
  w.onmessage = (e) => {
    answer = "answer " + e.data.n;
    w.onmessage = null;
    app.Quit(0);
  };
  w.postMessage({ n: 41 });
  app.Run(0);
  std.out.puts("memcheck: " + answer + "\n");
  return 0;
};
