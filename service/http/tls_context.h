// SPDX-License-Identifier: Apache-2.0
// The HTTP server's TLS: TLS 1.2 and later, with the certificate and its
// private key from PEM files or from one PFX file, checked to belong together.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <memory>

#include "http/http_server_settings.h"

namespace dedi::service {

// Throws std::runtime_error with a message for the service's log when the
// files cannot be read, hold no certificate or key, or do not match. The
// PFX password never appears in a message.
std::unique_ptr<boost::asio::ssl::context> MakeTlsContext(const HttpServerSettings& settings);

}  // namespace dedi::service
