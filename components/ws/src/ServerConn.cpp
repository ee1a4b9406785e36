// A server's connection.
#include "ServerConn.h"

#include "Faults.h"
#include "Server.h"

namespace ws {

void ServerConn::close(const char* reason) {
  // Code 1000 is a normal close; a null reason is sent as an empty one.
  if (auto s = session()) s->close(1000, reason ? reason : "");
}

void ServerConn::sessionRequest(const std::string& peer, const std::string& target) {
  server_->requestDecision(this, peer, target);
}

void ServerConn::sessionMessage(const void* data, size_t size, bool binary) {
  // Once the server is stopping, received data is no longer reported to the listener.
  if (server_->reporting()) server_->listener()->onDataRecv(this, data, int(size), binary ? 1 : 0);
}

void ServerConn::sessionSent(size_t size) {
  if (server_->reporting()) server_->listener()->onDataSent(this, int(size));
}

void ServerConn::sessionFailed(const std::string& text, bool offered) {
  if (server_->reporting()) server_->listener()->onConnError(offered ? this : nullptr, text.c_str());
}

void ServerConn::sessionClosed(bool established) {
  // connectionEnded drops live_'s reference, which may be the last one. keep is destroyed after
  // ended, so this object survives until the function returns.
  KUVO::SAutoRefPtr<ServerConn> keep(this);
  // The server counts the connection until here, however the listener's call ends.
  AtScopeEnd ended([this] { server_->connectionEnded(this); });
  if (established && server_->reporting()) server_->listener()->onDisconnect(this);
}

}  // namespace ws
