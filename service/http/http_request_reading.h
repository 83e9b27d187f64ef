// SPDX-License-Identifier: Apache-2.0
// How the HTTP server reads one request from what a client sends: Beast's
// parser with the server's limits and a read buffer with a limit of its own,
// the framings it refuses, and the request the handlers get. A connection
// reads through it from its socket, the fuzz target from bytes.
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <string>

#include "http/http_server_settings.h"
#include "http/web_types.h"

namespace dedi::service {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// The most the read buffer may hold: a whole request's head and body and a
// little more. Beast's limits of head and body leave out a chunk's size line
// with its extensions (and the trailer), which would otherwise grow the
// buffer for as long as the client sends.
std::size_t ReadBufferLimit(const HttpServerSettings& settings);

// A new parser with the limits of head and body.
void ApplyLimits(RequestParser& parser, const HttpServerSettings& settings);

// What to do with a request that the read of `parser` ended with `ec`.
struct ReadVerdict {
  enum Action {
    Serve,   // hand it to the handler
    Refuse,  // answer `status` and close
    Close,   // the client left or was too slow: close without an answer
  } action = Serve;
  boost::beast::http::status status = boost::beast::http::status::ok;
};
ReadVerdict JudgeRead(const boost::beast::error_code& ec, const RequestParser& parser);

// The request as the handlers see it, without the connection's addresses;
// its Cookie header goes to `cookie`.
WebRequest ToWebRequest(const RequestParser::value_type& message, std::string& cookie);

}  // namespace dedi::service
