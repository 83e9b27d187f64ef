// SPDX-License-Identifier: Apache-2.0
#include "http/http_request_reading.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

#include "http/url_form.h"

namespace dedi::service {
namespace {

namespace http = boost::beast::http;

// Room for a chunk's size line and the CR LFs around a body piece.
constexpr std::size_t kFramingMargin = 4096;

bool IsParseError(const boost::beast::error_code& ec) {
  return ec.category() == make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

std::size_t ReadBufferLimit(const HttpServerSettings& settings) {
  return settings.max_head_bytes + settings.max_body_bytes + kFramingMargin;
}

void ApplyLimits(RequestParser& parser, const HttpServerSettings& settings) {
  parser.header_limit(static_cast<std::uint32_t>(settings.max_head_bytes));
  parser.body_limit(settings.max_body_bytes);
}

ReadVerdict JudgeRead(const boost::beast::error_code& ec, const RequestParser& parser) {
  const auto refuse = [](http::status status) { return ReadVerdict{ReadVerdict::Refuse, status}; };
  if (ec == http::error::header_limit) return refuse(http::status::request_header_fields_too_large);
  if (ec == http::error::body_limit) return refuse(http::status::payload_too_large);
  // Past the read buffer's limit too: buffer_overflow is one of Beast's errors.
  if (IsParseError(ec)) return refuse(http::status::bad_request);
  if (ec) return {ReadVerdict::Close};
  const auto& message = parser.get();
  const http::verb method = message.method();
  if (method != http::verb::get && method != http::verb::post && method != http::verb::head)
    return refuse(http::status::method_not_allowed);
  // A transfer coding other than chunked last leaves the body's length
  // unknown (RFC 9112, 6.3); read as no body, its bytes would be taken for
  // the next request.
  if (message.count(http::field::transfer_encoding) != 0 && !parser.chunked())
    return refuse(http::status::bad_request);
  return {};
}

WebRequest ToWebRequest(const RequestParser::value_type& message, std::string& cookie) {
  WebRequest request;
  request.method = std::string(message.method_string());
  ReadTarget(message.target(), request);
  ReadFormBody(message[http::field::content_type], message.body(), request);
  request.host = message[http::field::host];
  request.origin = message[http::field::origin];
  request.referer = message[http::field::referer];
  cookie = message[http::field::cookie];
  return request;
}

}  // namespace dedi::service
