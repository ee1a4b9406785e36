// The WebSocket soak (scripts/ws-soak.sh): @CLIENTS@ loopback clients at once, each echoing
// @MESSAGES@ messages through one script server, for @ROUNDS@ rounds. Every echo is checked; the
// resident set size is printed at the start and after each round (clients let go and collected).
// Exit code 0 when nothing was lost.
import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";
import * as ws from "@MODULE@";

const clients = @CLIENTS@, messages = @MESSAGES@, rounds = @ROUNDS@;

function rssKiB() {
  // Read as a stream: the file's size is 0 to stat.
  const f = std.open("/proc/self/status", "r");
  const m = f && /VmRSS:\s+(\d+)/.exec(f.readAsString());
  if (f) f.close();
  return m ? Number(m[1]) : -1;
}

globalThis.main = function () {
  const app = k.GetApp();
  const server = new ws.WsServer();
  server.onConnected = () => true;
  server.onText = (c, t) => c.sendText(t);
  server.onConnError = (c, e) => print("server error " + e);
  const port = server.start("", 0);
  if (port <= 0) {
    print("SOAK FAIL: the server did not start");
    return 1;
  }
  print("SOAK start rss " + rssKiB() + " KiB");
  let round = 0, done = 0, lost = 0, echoes = 0, progress = 0, live = [];

  function startRound() {
    round++;
    done = 0;
    live = [];
    for (let i = 0; i < clients; i++) {
      const c = new ws.WebSocket("ws://127.0.0.1:" + port + "/" + i);
      let n = 0;
      const next = () => c.sendText("client " + i + " message " + n + " " + "x".repeat(n));
      c.onConnected = next;
      c.onText = (t) => {
        progress++;
        if (t !== "client " + i + " message " + n + " " + "x".repeat(n)) lost++;
        else echoes++;
        if (++n < messages) return next();
        if (++done === clients) os.setTimeout(endRound, 0);
      };
      c.onError = (e) => {
        lost++;
        print("client " + i + " error " + e);
        if (++done === clients) os.setTimeout(endRound, 0);
      };
      live.push(c);
    }
  }

  function endRound() {
    live = [];  // the clients close when collected
    std.gc();
    os.setTimeout(() => {
      std.gc();
      print("SOAK round " + round + " echoes " + echoes + " lost " + lost + " rss " + rssKiB() + " KiB");
      if (lost || round === rounds) {
        print(lost ? "SOAK FAIL: " + lost + " lost" : "SOAK OK");
        return app.Quit(lost ? 1 : 0);
      }
      startRound();
    }, 500);
  }

  // No echo for 60 s: something hangs.
  let seen = -1;
  const watch = () => {
    if (progress === seen) {
      print("SOAK FAIL: no progress in round " + round + " (" + done + " clients done)");
      return app.Quit(2);
    }
    seen = progress;
    os.setTimeout(watch, 60000);
  };
  os.setTimeout(watch, 60000);
  startRound();
  return app.Run(0);
};
