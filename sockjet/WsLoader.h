// The websocket component "ws", loaded by each client and server for itself: one loader slot per
// object, its library closed with the object. The component's log lines go to the framework log
// under tag "wslog".
#pragma once

#include <kuvo4/IWebsocket.h>

#include "SComMgr.h"

class WsLoader {
 public:
  WsLoader() = default;
  // Closes the library; the objects it made must be gone.
  ~WsLoader() { slot_.Unload(); }
  WsLoader(const WsLoader&) = delete;
  WsLoader& operator=(const WsLoader&) = delete;

  // A new object of the component (one reference for the caller), or null when the component is
  // missing or makes none.
  KUVO::IWebsocketClient* CreateWsClient(KUVO::IConnListener* listener);
  KUVO::IWebsocketServer* CreateWsServer(KUVO::ISvrListener* listener);

 private:
  KUVO::IWebsocket* Factory();

  KUVO::SComLoader slot_;
};

// The component's log sink: one framework log record per line, as it comes.
void ws_log(int level, const char* text);
