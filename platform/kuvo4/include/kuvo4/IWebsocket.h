// The websocket component "ws" (ws.so, entry "SCreateInstance"): its factory, client, server and
// connection interfaces, the listener interfaces its user implements, and the records handed by
// value to `connect` and `start`. Every slot is counted from 0 after IObjRef's three.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

// One WebSocket connection. Texts are UTF-8; data is copied before the call returns.
struct IConnection : public IObjRef {
  // 1 while the connection is open (handshake done, no close begun), else 0.
  virtual int isValid() const = 0;
  // Queues a text message of `length` bytes (-1: up to the terminating zero). Returns the number
  // of bytes queued, or -1 (null text, not open, invalid UTF-8, above the message limit).
  virtual int sendText(const char* text, int length) = 0;
  // Queues a binary message. Returns `length`, or -1 as sendText.
  virtual int sendBinary(const void* data, int length) = 0;
  // Sends a ping control frame (at most 125 bytes); the peer answers with a pong.
  virtual int sendPing(const void* data, int length) = 0;
};

// A connection accepted by a server.
struct ISvrConnection : public IConnection {
  // Closes with code 1000 and the reason (null: none), after the messages already queued.
  virtual void close(const char* reason) = 0;
  // Two numbers of the user's own; the id starts as the server's serial number of the
  // connection (1, 2, ...), the group id as 0.
  virtual void setId(int id) = 0;
  virtual int getId() const = 0;
  virtual void setGroupId(int id) = 0;
  virtual int getGroupId() const = 0;
};

// Reports of a client, made on component threads, one at a time and in order. Texts and bytes are
// valid only during the call.
struct IConnListener : public IObjRef {
  virtual void onConnected() = 0;
  // The connection could not be made, or failed (the text says why).
  virtual void onConnError(const char* text) = 0;
  // An open connection ended; the last report.
  virtual void onDisconnect() = 0;
  // A queued message of `count` bytes was written.
  virtual void onDataSent(int count) = 0;
  virtual void onDataRecv(const void* data, int length, int binary) = 0;
};

// Reports of a server, made on component threads; those about one connection come in order. A
// connection is valid during the call; AddRef keeps it for longer.
struct ISvrListener : public IObjRef {
  // A client asks to connect: `peer` is its address ("ip:port"), `target` the request target
  // (path and query). TRUE accepts. This call may block; see components/ws/README.md.
  virtual BOOL onConnected(ISvrConnection* connection, const char* peer, const char* target) = 0;
  // `connection` is null for a failure before the connection was offered to onConnected.
  virtual void onConnError(ISvrConnection* connection, const char* text) = 0;
  // Ends every connection that onConnected accepted; the last report about it.
  virtual void onDisconnect(ISvrConnection* connection) = 0;
  virtual void onDataSent(ISvrConnection* connection, int count) = 0;
  virtual void onDataRecv(ISvrConnection* connection, const void* data, int length, int binary) = 0;
};

// TLS settings of a client (32 bytes). The texts and flags count only when `secure` is 1.
struct SslOptions {
  int secure;              // 1: TLS ("wss://")
  const char* secureText;  // PEM file of trusted certificates instead of the system store; "" or null: system store
  int flag0;               // 1: accept any certificate (no verification at all)
  int flag1;               // 1: verify the certificate chain but not the host name
  int flag2;               // unused
};

// Time-outs and threads of a server (12 bytes); 0 or less takes the default.
struct StartParams {
  int handshakeTimeout;  // seconds for the TLS and WebSocket handshakes and for a close (default 30)
  int idleTimeout;       // seconds without data from the peer before closing; a ping goes out at half (default: none)
  int ioThreads;         // network threads of the server, 1 to 16 (default 1)
};

// TLS settings of a server (24 bytes).
struct ServerSslOptions {
  int secure;               // 1: TLS
  const char* secureText1;  // PEM file of the certificate chain
  const char* secureText2;  // PEM file of the private key
};

static_assert(sizeof(SslOptions) == 32, "SslOptions is 32 bytes");
static_assert(sizeof(StartParams) == 12, "StartParams is 12 bytes");
static_assert(sizeof(ServerSslOptions) == 24, "ServerSslOptions is 24 bytes");

// Receives the component's log lines (a KUVO::LOG_LEVEL and a UTF-8 text), from any thread.
typedef void (*FunWsLog)(int level, const char* text);

struct IWebsocketClient : public IConnection {
  // Connects once, asynchronously: the outcome comes as onConnected or onConnError. `host` is a
  // name or an address (IPv6 with or without brackets), `path` the request target ("" is "/"),
  // `connectText` the subprotocol list sent as "Sec-WebSocket-Protocol" ("" or null: none).
  // Returns 0 when the attempt started, -1 when refused (the reason also comes as onConnError).
  virtual int connect(const char* host, const char* path, unsigned short port, const char* connectText,
                      SslOptions options) = 0;
};

struct IWebsocketServer : public IObjRef {
  // Listens on `address` (null or "": 127.0.0.1 only; "0.0.0.0" or "::" for every interface) and
  // `port` (0: any free port). Returns the port listened on, or -1.
  virtual int start(unsigned short port, const char* address, StartParams params, ServerSslOptions ssl) = 0;
  // 1 between a successful start and quit.
  virtual int isRunning() const = 0;
  // Stops listening and closes every connection with 1001; returns without waiting.
  virtual void quit() = 0;
};

struct IWebsocket : public IObjRef {
  // The created object holds one reference and keeps working after the factory is released.
  virtual IWebsocketClient* createClient(IConnListener* listener) = 0;
  virtual IWebsocketServer* createServer(ISvrListener* listener) = 0;
  virtual void setLogCallback(FunWsLog callback) = 0;
};

}  // namespace KUVO
