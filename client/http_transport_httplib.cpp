// SPDX-License-Identifier: Apache-2.0
// The Linux transport: one cpp-httplib client kept alive per endpoint, with
// OpenSSL for HTTPS.
#include <httplib.h>

#include <chrono>
#include <exception>

#include "dedi/http_transport.h"

namespace dedi {
namespace {

class HttplibTransport final : public HttpTransport {
 public:
  // When the CA file is empty, the TLS client keeps cpp-httplib's default trust store.
  HttplibTransport(const HttpTimeouts& timeouts, std::string ca_file)
      : timeouts_(timeouts), ca_file_(std::move(ca_file)) {}

  std::optional<HttpResponse> Send(const HttpEndpoint& endpoint, const HttpRequest& request) override {
    // Bad ports, failed exchanges and any exception from cpp-httplib all become nullopt, so
    // callers never see an error code.
    if (endpoint.port < 1 || endpoint.port > 65535) return std::nullopt;
    try {
      httplib::ClientImpl& client = ClientFor(endpoint);
      httplib::Request outgoing;
      outgoing.method = request.method;
      outgoing.path = request.target;
      outgoing.body = request.body;
      for (const HttpHeader& header : request.headers) outgoing.headers.emplace(header.name, header.value);
      // This is captured before sending because kept_alive_ is rewritten after the exchange.
      const bool reused = kept_alive_;
      const auto started = std::chrono::steady_clock::now();
      httplib::Result result = client.send(outgoing);
      // The service may close an idle connection just as this request goes
      // out on it: that fails at once, and one fresh connection retries it.
      if (!result && reused && IsStaleConnection(result.error()) &&
          std::chrono::steady_clock::now() - started < timeouts_.connect)
        result = client.send(outgoing);
      // The retry above needs a reused connection and a read or write error that came sooner than
      // the connect timeout. With a 5 s connect timeout, a write error after 20 ms is retried
      // once, but a 30 s read timeout is not. A failed exchange clears kept_alive_, so the next
      // failure cannot count as stale.
      kept_alive_ = static_cast<bool>(result);
      if (!result) return std::nullopt;
      HttpResponse response;
      response.status = result->status;
      response.body = result->body;
      // Every Set-Cookie header is copied in order, because one response may set several cookies.
      const auto [first, last] = result->headers.equal_range("Set-Cookie");
      for (auto it = first; it != last; ++it) response.set_cookies.push_back(it->second);
      return response;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

 private:
  static bool IsStaleConnection(httplib::Error error) {
    return error == httplib::Error::Read || error == httplib::Error::Write;
  }

  httplib::ClientImpl& ClientFor(const HttpEndpoint& endpoint) {
    // The client is rebuilt only when the endpoint differs from the last one. Rebuilding drops the
    // open connection, so kept_alive_ restarts false.
    if (!client_ || !(endpoint == endpoint_)) {
      endpoint_ = endpoint;
      kept_alive_ = false;
      client_ = endpoint.secure ? MakeTlsClient(endpoint) : std::make_unique<httplib::ClientImpl>(endpoint.host, endpoint.port);
      client_->set_keep_alive(true);
      client_->set_tcp_nodelay(true);
      // Redirects return to the caller as responses and are not followed.
      client_->set_follow_location(false);
      client_->set_url_encode(false);  // targets arrive encoded
      client_->set_connection_timeout(timeouts_.connect);
      client_->set_read_timeout(timeouts_.read);
      client_->set_write_timeout(timeouts_.write);
    }
    return *client_;
  }

  std::unique_ptr<httplib::ClientImpl> MakeTlsClient(const HttpEndpoint& endpoint) const {
    auto client = std::make_unique<httplib::SSLClient>(endpoint.host, endpoint.port);
    client->enable_server_certificate_verification(true);  // the chain and the host name
    if (!ca_file_.empty()) client->set_ca_cert_path(ca_file_.c_str());
    return client;
  }

  HttpTimeouts timeouts_;
  std::string ca_file_;
  HttpEndpoint endpoint_;
  std::unique_ptr<httplib::ClientImpl> client_;
  bool kept_alive_ = false;  // the last exchange left a connection open
};

}  // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport(const HttpTimeouts& timeouts, const std::string& ca_file) {
  return std::make_unique<HttplibTransport>(timeouts, ca_file);
}

}  // namespace dedi
