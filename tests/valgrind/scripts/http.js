// An HTTP GET on the worker task loop, its outcome posted back to the script thread.
import * as k from "kuvo4";
import * as std from "std";

globalThis.main = function () {
  const app = k.GetApp();
  let result = "no outcome";
  const r = new k.HttpRequest("http://127.0.0.1:@PORT@/hello", "get");
  r.SetTimeout(300000, 300000, 300000); // memcheck is slow: only a hang may run out
  r.onResp = (op, status, body) => {
    result = status + " " + body;
    app.Quit(0);
  };
  r.onError = (op, error) => {
    result = "error " + error;
    app.Quit(0);
  };
  r.Execute();
  app.Run(0);
  std.out.puts("memcheck: " + result + "\n");
  return 0;
};
