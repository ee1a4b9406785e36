// WsServer, the script class WsServer: a server of the websocket component. Each report names its
// connection, which reaches script as an ISvrConnection object lent for the callback (0 for none),
// the connection counted until the report has run; a new connection is accepted only when the
// script's onConnected returns true, the one report whose component thread waits for the script
// thread.
//
// Stopping or releasing the server first refuses every accept still waiting, so that neither the
// script thread nor the component waits for the other. Lifetime as WsClient's.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "PumpedCallbacks.h"
#include "WsLoader.h"
#include "qjsbind.h"

class WsServer;

// The component's reports of one server, on its threads: each goes to the script thread with its
// connection counted until the report has run.
class SvrListener : public KUVO::TObjRefImpl<KUVO::ISvrListener> {
 public:
  explicit SvrListener(WsServer* owner) : owner_(owner) {}
  // A member of its server, whose reference never goes: the count never reaches 0.
  void OnFinalRelease() override {}

  BOOL onConnected(KUVO::ISvrConnection* connection, const char* text1, const char* text2) override;
  void onConnError(KUVO::ISvrConnection* connection, const char* text) override;
  void onDisconnect(KUVO::ISvrConnection* connection) override;
  void onDataSent(KUVO::ISvrConnection* connection, int count) override;
  void onDataRecv(KUVO::ISvrConnection* connection, const void* data, int length, int binary) override;

 private:
  WsServer* owner_;
};

class WsServer : public KUVO::TObjRefImpl<IObjRef>, public PumpedCallbacks<WsServer> {
 public:
  explicit WsServer(JSContext* ctx);
  ~WsServer() override;

  // Listens (no address: loopback only); the component's result, -1 without a component.
  int start(const char* address, int port, bool secure, const char* secureText1, const char* secureText2);
  // Stops listening and closes every connection; refuses the accepts still waiting.
  void quit();

  // Script thread: onDataSent was set (PumpedCallbacks::DataSentSetTo).
  void DataSentSet() { DataSentSetTo(onDataSent); }
  // The accept thread: asks the script and waits for its answer.
  bool Accept(KUVO::ISvrConnection* connection, const char* text1, const char* text2);

  qjsbind::Value onConnError;
  qjsbind::Value onConnected;
  qjsbind::Value onDisconnect;
  qjsbind::Value onDataSent;
  qjsbind::Value onText;
  qjsbind::Value onBinary;

 private:
  // Answers every waiting accept with a refusal; with `refusing`, new ones are refused at once.
  void RefuseWaiting(bool refusing);

  WsLoader loader_;
  SvrListener listener_;
  KUVO::IWebsocketServer* component_ = nullptr;
  std::mutex acceptMutex_;
  std::set<std::shared_ptr<Decision>> waiting_;
  bool refusing_ = false;
};
