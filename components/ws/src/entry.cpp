// ws.so: the websocket component. Its entry hands out the factory of clients and servers.
#include "Client.h"
#include "Server.h"

namespace ws {
namespace {

class Factory final : public KUVO::TObjRefImpl<KUVO::IWebsocket> {
 public:
  KUVO::IWebsocketClient* createClient(KUVO::IConnListener* listener) override {
    return listener ? new Client(listener, Logger(log_)) : nullptr;
  }
  KUVO::IWebsocketServer* createServer(KUVO::ISvrListener* listener) override {
    return listener ? new Server(listener, Logger(log_)) : nullptr;
  }
  void setLogCallback(KUVO::FunWsLog callback) override { log_ = callback; }

 private:
  KUVO::FunWsLog log_ = nullptr;
};

}  // namespace
}  // namespace ws

extern "C" KUVO_EXPORT BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new ws::Factory();
  return TRUE;
}
