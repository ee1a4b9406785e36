// Chat: a chat room server and two members in one script, over the WebSocket module. The server
// passes every message to everyone in the room. Bob joins once Ada is in and says hi, Ada answers
// what she reads from him, and once both have read her answer the server closes the room. The
// module's reports reach the script's callbacks inside the message loop.
import * as k from "kuvo4";
import * as os from "os";

// libsockjet.so lies beside the launcher.
const [launcher] = os.readlink("/proc/self/exe");
const moduleFile = launcher.slice(0, launcher.lastIndexOf("/")) + "/libsockjet.so";

// A client or server lives as long as its script object: these are kept until the end.
let server = null;
const members = [];
let connected = 0;

function openRoom(ws) {
  // The room keeps a reference on each member's connection: a connection handed to a callback is
  // valid only during it, unless the script takes one.
  const room = new Map();
  let nextId = 1;
  server = new ws.WsServer();
  server.onConnected = (conn, peer, target) => {
    if (target !== "/chat") return false; // only `true` lets the peer in
    conn.setId(nextId++);
    conn.AddRef();
    room.set(conn.getId(), conn);
    k.log(`server: a member joined, ${room.size} in the room`);
    return true;
  };
  server.onText = (conn, text) => {
    for (const member of room.values()) member.sendText(text);
  };
  server.onDisconnect = (conn) => {
    room.get(conn.getId())?.Release();
    room.delete(conn.getId());
  };
  return server.start("", 0); // "": loopback only; 0: any free port
}

// A member connects to the room; `onJoined(client)` and `onRead(client, text)` are its behaviour.
function join(ws, port, name, onJoined, onRead) {
  const client = new ws.WebSocket(`ws://127.0.0.1:${port}/chat`);
  client.onConnected = () => {
    connected++;
    k.log(`${name}: connected`);
    onJoined(client);
  };
  client.onText = (text) => {
    k.log(`${name} reads "${text}"`);
    onRead(client, text);
  };
  client.onClose = () => {
    k.log(`${name}: the room was closed`);
    if (--connected === 0) k.GetApp().Quit(0);
  };
  client.onError = (error) => {
    k.log(`${name}: ${error}`);
    k.GetApp().Quit(1);
  };
  members.push(client);
}

function chat(ws) {
  const port = openRoom(ws);
  // Every member reads every message, its own too. Once both have read Ada's answer, the server
  // closes the room.
  let answers = 0;
  const readAnswer = (text) => {
    if (text.startsWith("Ada:") && ++answers === 2) server.quit(); // closes every connection
  };
  const bobJoins = () =>
    join(ws, port, "Bob", (bob) => bob.sendText("Bob: hi, anyone here?"), (bob, text) => readAnswer(text));
  join(ws, port, "Ada", bobJoins, (ada, text) => {
    if (text.startsWith("Bob:")) ada.sendText("Ada: hello Bob!");
    readAnswer(text);
  });
}

globalThis.main = function (hInstance, workDir, args) {
  import(moduleFile).then(chat).catch((e) => {
    k.log(`cannot load ${moduleFile}: ${e}`);
    k.GetApp().Quit(1);
  });
  const code = k.GetApp().Run(0);
  k.log(`the chat ended with ${code}`);
  return code;
};
