// SPDX-License-Identifier: Apache-2.0
// One accepted connection of the HTTP server, served until the client leaves,
// a limit is passed or the server stops. Internal to the server.
#pragma once

#include <cstddef>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "http/connection_admission.h"
#include "http/connection_deadlines.h"
#include "http/handler_pool.h"
#include "http/http_server.h"
#include "http/http_server_settings.h"

namespace dedi::service {

// What every connection of one server uses; lives as long as the server.
struct ConnectionShared {
  const HttpServerSettings& settings;
  const HttpHandler& handler;
  const HttpQuickHandler& quick_handler;  // may be empty
  HandlerPool& pool;
  ConnectionAdmission& admission;  // a connection is released when it ends
};

// Each connection stays on the one I/O thread whose context its socket has.
using ConnectionSocket =
    boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

// On the socket's I/O thread.
// `remote_addr` is the client's address, under which the connection was admitted.
void ServePlainConnection(ConnectionSocket socket, std::string remote_addr, ConnectionShared& shared,
                          DeadlineSweep& deadlines);
void ServeTlsConnection(ConnectionSocket socket, std::string remote_addr, ConnectionShared& shared,
                        DeadlineSweep& deadlines, boost::asio::ssl::context& context);

}  // namespace dedi::service
