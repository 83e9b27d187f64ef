// SPDX-License-Identifier: Apache-2.0
// What a client sends, read as the HTTP server reads it: requests one after
// another on one connection, through the read buffer with its limit, the
// parser with the limits of head and body, the verdict on the framing, and
// the request the handlers get (target, form body, Host, Origin, Referer,
// the session cookie). The first three bytes choose the limits and the size
// of the pieces the bytes arrive in (a power of two); the rest is the connection's stream.
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/allowed_hosts.h"
#include "http/http_request_reading.h"
#include "login/form_guard.h"
#include "login/session_store.h"

namespace {

namespace http = boost::beast::http;
using dedi::service::ReadVerdict;

// A socket that delivers the input in pieces of a given size, then its end.
class BytesStream {
 public:
  using executor_type = boost::asio::any_io_executor;

  BytesStream(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
    if (bytes_.empty()) {
      ec = boost::asio::error::eof;
      return 0;
    }
    ec = {};
    const std::size_t n = boost::asio::buffer_copy(buffers, boost::asio::buffer(bytes_.substr(0, piece_)));
    bytes_.remove_prefix(n);
    return n;
  }
  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers) {
    boost::system::error_code ec;
    return read_some(buffers, ec);
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

const dedi::service::AllowedHosts& Hosts() {
  static const auto hosts = dedi::service::AllowedHosts::FromSetting(std::string("localhost, keys.example"));
  return hosts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  dedi::service::HttpServerSettings settings;
  settings.max_head_bytes = 256 + (data[0] % 64) * 128u;
  settings.max_body_bytes = (data[1] % 64) * 64u;
  // Pieces of 1 to 4096 bytes: a client may send a byte at a time, or much at once.
  const std::size_t piece = std::size_t{1} << (data[2] % 13);
  BytesStream stream(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3), piece);

  const std::size_t buffer_limit = dedi::service::ReadBufferLimit(settings);
  boost::beast::flat_buffer buffer(buffer_limit);
  for (;;) {
    dedi::service::RequestParser parser;
    dedi::service::ApplyLimits(parser, settings);
    boost::system::error_code ec;
    http::read(stream, buffer, parser, ec);
    if (buffer.size() > buffer_limit) __builtin_trap();
    const ReadVerdict verdict = dedi::service::JudgeRead(ec, parser);
    if (verdict.action != ReadVerdict::Serve) break;
    const auto& message = parser.get();
    if (message.body().size() > settings.max_body_bytes) __builtin_trap();
    std::string cookie;
    const dedi::service::WebRequest request = dedi::service::ToWebRequest(message, cookie);
    (void)Hosts().Allows(request.host);
    (void)dedi::service::FromThisSite(request);
    (void)dedi::service::SessionIdFromCookieHeader(cookie);
    if (!message.keep_alive()) break;
  }
  return 0;
}
