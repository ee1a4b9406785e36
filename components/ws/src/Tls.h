// TLS contexts: a client verifies its peer unless its options turn that off; a server presents a
// certificate chain and key read from PEM files.
#pragma once
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

#include "common.h"

namespace ws {

// Null, with the reason in `error`, when the trust file cannot be read.
std::shared_ptr<boost::asio::ssl::context> MakeClientTls(const KUVO::SslOptions& options, std::string* error);
std::shared_ptr<boost::asio::ssl::context> MakeServerTls(const char* chainFile, const char* keyFile,
                                                         std::string* error);

}  // namespace ws
