// The WebSocket module's classes, in this order: WebSocket (WsClient), IObjRef again (AddRef and
// Release only, on a prototype of its own), IConnection, ISvrConnection and WsServer.
#include <kuvo4/kuvo4.h>

#include "WsClient.h"
#include "WsServer.h"
#include "exports/objref.h"
#include "sockjet.h"
#include "wskinds.h"

using namespace qjsbind;
using KUVO::IConnection;
using KUVO::ISvrConnection;

namespace {

// ---- WebSocket --------------------------------------------------------------------------------------

// new WebSocket(url, connectText, secureText, anyCertificate, anyHost, unused): the three flags
// count only when all six arguments are given, and only as the boolean true.
WsClient* WsClientCtor(ArgList& args) {
  if (!args[0].IsString()) {
    RefuseArg(0, "a ws:// or wss:// URL");
    return nullptr;
  }
  // Reports are served by the engine inside this thread's message loop.
  KUVO::SApplication* app = KUVO::SApplication::getSingletonPtr();
  if (!app || !app->GetMsgLoop(GetCurrentThreadId())) return nullptr;
  int flags = 0;
  if (args.size() >= 6)
    for (int i = 0; i < 3; i++)
      if (args[3 + i].tag() == JS_TAG_BOOL && args[3 + i].ToBool()) flags |= 1 << i;
  return new WsClient(args.context(), args[0].ToString(), args[1].ToString(), flags, args[2].ToString());
}

// sendText(text[, length]): the length is cut to the text's bytes.
int WsClient_SendText(WsClient* self, const MessageText& text, const Value& length) {
  return self->sendText(text.data(), text.Length(length));
}

// sendBinary(buffer): an ArrayBuffer, or the bytes a typed array views.
int WsClient_SendBinary(WsClient* self, const MessageBytes<true>& bytes) {
  return self->sendBinary(bytes.data(), bytes.size());
}

// ---- IConnection ------------------------------------------------------------------------------------

int IConnection_SendText(IConnection* self, const MessageText& text, const Value& length) {
  return self->sendText(text.data(), text.Length(length));
}

// sendBinary(buffer): an ArrayBuffer only.
int IConnection_SendBinary(IConnection* self, const MessageBytes<false>& bytes) {
  return self->sendBinary(bytes.data(), bytes.size());
}

// ---- WsServer ---------------------------------------------------------------------------------------

WsServer* NewWsServer(Context* context) { return new WsServer(context->context()); }

// start(address, port[, secure, certificateChainFile, keyFile]): no address (or not a text) is
// loopback only; only the boolean true asks for TLS, which then needs both files.
int WsServer_Start(WsServer* self, const Value& address, const Value& port, const Value& secure, const Value& chainFile,
                   const Value& keyFile) {
  if (port.IsUndefined()) return -1;
  std::string host = address.ToString();
  bool tls = secure.tag() == JS_TAG_BOOL && secure.ToBool();
  return self->start(address.IsString() ? host.c_str() : nullptr, port.ToInt32(), tls, chainFile.ToString().c_str(),
                     keyFile.ToString().c_str());
}

}  // namespace

void Exp_Ws(Module* module) {
  JsClass<WsClient> client(module, "WebSocket");
  client.NewClass();
  client.AddFunc("sendText", &WsClient_SendText)
      .AddFunc("sendBinary", &WsClient_SendBinary)
      .AddGetSet("cbHandler", &WsClient::cbHandler)
      .AddGetSet("onConnected", &WsClient::onConnected)
      .AddGetSet("onClose", &WsClient::onClose)
      .AddGetSet("onError", &WsClient::onError)
      .AddGetSet("onText", &WsClient::onText)
      .AddGetSet("onBinary", &WsClient::onBinary)
      .AddGetSet<&WsClient::DataSentSet>("onDataSent", &WsClient::onDataSent);
  client.AddCtor<&WsClientCtor>(1);

  // In the script module's runtime the class keeps its first definition; bare IObjRef objects made
  // afterwards in this context get this prototype.
  JsClass<IObjRef> objRef(module, "IObjRef");
  objRef.NewClass();
  objRef.AddFunc("AddRef", &IObjRef_AddRef).AddFunc("Release", &IObjRef_Release);

  JsClass<IConnection> connection(module, "IConnection");
  connection.NewClass(JsClass<IObjRef>::Id());
  connection.AddFunc("isValid", &IConnection::isValid)
      .AddFunc("sendText", &IConnection_SendText)
      .AddFunc("sendBinary", &IConnection_SendBinary);

  JsClass<ISvrConnection> svrConnection(module, "ISvrConnection");
  svrConnection.NewClass(JsClass<IConnection>::Id());
  svrConnection.AddFunc("getId", &ISvrConnection::getId)
      .AddFunc("getGroupId", &ISvrConnection::getGroupId)
      .AddFunc("setId", &ISvrConnection::setId)
      .AddFunc("setGroupId", &ISvrConnection::setGroupId)
      .AddFunc("close", &ISvrConnection::close);

  JsClass<WsServer> server(module, "WsServer");
  server.NewClass();
  server.AddFunc("start", &WsServer_Start)
      .AddFunc("quit", &WsServer::quit)
      .AddGetSet("cbHandler", &WsServer::cbHandler)
      .AddGetSet("onConnError", &WsServer::onConnError)
      .AddGetSet("onConnected", &WsServer::onConnected)
      .AddGetSet("onDisconnect", &WsServer::onDisconnect)
      .AddGetSet<&WsServer::DataSentSet>("onDataSent", &WsServer::onDataSent)
      .AddGetSet("onText", &WsServer::onText)
      .AddGetSet("onBinary", &WsServer::onBinary);
  server.AddCtor<&NewWsServer>(1);
}
