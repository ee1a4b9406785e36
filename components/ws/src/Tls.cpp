// TLS contexts for clients and servers: TLS 1.2 at the least.
#include "Tls.h"

#include <openssl/ssl.h>

namespace ws {

namespace ssl = boost::asio::ssl;

namespace {

// Every context made here refuses SSLv2, SSLv3, TLS 1.0 and TLS 1.1, so a handshake settles on TLS
// 1.2 or newer. single_dh_use makes a fresh DH key for each handshake.
std::shared_ptr<ssl::context> NewContext(ssl::context::method method) {
  auto ctx = std::make_shared<ssl::context>(method);
  ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                   ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  return ctx;
}

}  // namespace

std::shared_ptr<ssl::context> MakeClientTls(const KUVO::SslOptions& options, std::string* error) {
  auto ctx = NewContext(ssl::context::tls_client);
  // With flag0 set, the client skips peer verification entirely and loads no trust store, so this
  // path cannot fail.
  if (options.flag0) {
    ctx->set_verify_mode(ssl::verify_none);
    return ctx;
  }
  boost::system::error_code ec;
  ctx->set_verify_mode(ssl::verify_peer, ec);
  // A non-empty secureText names a trust file; otherwise the system's default verify paths are
  // used.
  if (options.secureText && options.secureText[0])
    ctx->load_verify_file(options.secureText, ec);
  else
    ctx->set_default_verify_paths(ec);
  if (ec) {
    *error = "cannot read the trusted certificates: " + ec.message();
    return nullptr;
  }
  return ctx;
}

std::shared_ptr<ssl::context> MakeServerTls(const char* chainFile, const char* keyFile, std::string* error) {
  if (!chainFile || !chainFile[0] || !keyFile || !keyFile[0]) {
    *error = "a TLS server needs a certificate chain file and a key file";
    return nullptr;
  }
  auto ctx = NewContext(ssl::context::tls_server);
  boost::system::error_code ec;
  ctx->use_certificate_chain_file(chainFile, ec);
  // The key is read only after the chain has loaded, so ec reports the first step that failed.
  if (!ec) ctx->use_private_key_file(keyFile, ssl::context::pem, ec);
  // A key that does not match the chain's leaf certificate still loads on its own; this check
  // catches the mismatch and reports it as invalid_argument.
  if (!ec && SSL_CTX_check_private_key(ctx->native_handle()) != 1) ec = boost::asio::error::invalid_argument;
  if (ec) {
    *error = "cannot use the certificate chain and key: " + ec.message();
    return nullptr;
  }
  return ctx;
}

}  // namespace ws
