// WsClient, the script class WebSocket: one client connection of the websocket component, made at
// once from a "ws://" or "wss://" URL. The component's reports reach six script callbacks on the
// script thread, with `this` being cbHandler when it holds an object, else the client's own script
// object.
//
// Lifetime: the script object holds one reference, a report being run another. The finalizer
// gives up the script's side only; the last reference releases the component (which waits for
// its thread, so no report follows) and closes its library.
#pragma once

#include <string>

#include "PumpedCallbacks.h"
#include "WsLoader.h"
#include "qjsbind.h"

class WsClient;

// The component's reports of one client, on its thread: each goes to the script thread as it is.
class WsConnListener : public KUVO::TObjRefImpl<KUVO::IConnListener> {
 public:
  explicit WsConnListener(WsClient* owner) : owner_(owner) {}
  // A member of its client, whose reference never goes: the count never reaches 0.
  void OnFinalRelease() override {}

  void onConnected() override;
  void onConnError(const char* text) override;
  void onDisconnect() override;
  void onDataSent(int count) override;
  void onDataRecv(const void* data, int length, int binary) override;

 private:
  WsClient* owner_;
};

class WsClient : public KUVO::TObjRefImpl<IObjRef>, public PumpedCallbacks<WsClient> {
 public:
  struct UrlInfo {
    bool secure = false;
    std::string host;  // a name, an address, or a bracketed IPv6 address
    std::string path;  // from the first "/" on, query included
    int port = 0;
  };
  // Splits a "ws://" or "wss://" URL. False, with the reason in `error`, for another scheme, a
  // malformed bracketed host, or a port that is not a number from 1 to 65535.
  static bool parseUrl(const std::string& url, UrlInfo& info, std::string* error);

  // Flags: bit 0 accepts any certificate, bit 1 does not check the host name (wss only).
  WsClient(JSContext* ctx, const std::string& url, const std::string& connectText, int flags,
           const std::string& secureText);
  ~WsClient() override;

  // The component's results: the bytes queued, or -1 (also without a component).
  int sendText(const char* text, int length);
  int sendBinary(const void* data, int length);

  // Script thread: onDataSent was set (PumpedCallbacks::DataSentSetTo).
  void DataSentSet() { DataSentSetTo(onDataSent); }

  // Script thread: the reports as callbacks.
  void _onConnError(const std::string& text) { Invoke(onError, text); }
  void _onDataRecv(const std::string& data, bool binary);

  qjsbind::Value onConnected;
  qjsbind::Value onClose;
  qjsbind::Value onError;
  qjsbind::Value onText;
  qjsbind::Value onBinary;
  qjsbind::Value onDataSent;

 private:
  WsLoader loader_;
  WsConnListener listener_;
  KUVO::IWebsocketClient* component_ = nullptr;
};
