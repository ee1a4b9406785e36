/*
 * Creates the component's client and server objects through a factory made anew from the loader
 * slot on each call. The factory gets the log sink before it makes anything and is released as
 * soon as its object exists. Both creators return null when no factory comes.
 */
#include "WsLoader.h"

using namespace KUVO;

void ws_log(int level, const char* text) {
  SLog("wslog", level, __FILE__, __func__, __LINE__, __builtin_return_address(0)).stream() << (text ? text : "");
}

IWebsocket* WsLoader::Factory() {
  IObjRef* obj = NULL;
  slot_.CreateInstance("ws", &obj, "SCreateInstance");  // its result is not looked at: the object counts
  IWebsocket* factory = static_cast<IWebsocket*>(obj);
  if (factory) factory->setLogCallback(&ws_log);
  return factory;
}

IWebsocketClient* WsLoader::CreateWsClient(IConnListener* listener) {
  IWebsocket* factory = Factory();
  if (!factory) return NULL;
  IWebsocketClient* client = factory->createClient(listener);
  factory->Release();
  return client;
}

IWebsocketServer* WsLoader::CreateWsServer(ISvrListener* listener) {
  IWebsocket* factory = Factory();
  if (!factory) return NULL;
  IWebsocketServer* server = factory->createServer(listener);
  factory->Release();
  return server;
}
