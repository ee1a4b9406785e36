// The connection a server report hands to script: a counted stand-in of its own for each script
// object, holding one reference of the component's connection and passing every call on. So a
// script may keep the object beyond its callback (the component keeps a connection only while it
// is open), and a script Release, which never frees what a script object owns, cannot give back
// the reference of another object of the same connection.
#pragma once

#include <kuvo4/IWebsocket.h>

class HeldConnection : public KUVO::TObjRefImpl<KUVO::ISvrConnection> {
 public:
  explicit HeldConnection(KUVO::ISvrConnection* connection) : connection_(connection) {}

  int isValid() const override { return connection_->isValid(); }
  int sendText(const char* text, int length) override { return connection_->sendText(text, length); }
  int sendBinary(const void* data, int length) override { return connection_->sendBinary(data, length); }
  int sendPing(const void* data, int length) override { return connection_->sendPing(data, length); }
  void close(const char* reason) override { connection_->close(reason); }
  void setId(int id) override { connection_->setId(id); }
  int getId() const override { return connection_->getId(); }
  void setGroupId(int id) override { connection_->setGroupId(id); }
  int getGroupId() const override { return connection_->getGroupId(); }

 private:
  KUVO::SAutoRefPtr<KUVO::ISvrConnection> connection_;
};
