// The Linux transport: one cpp-httplib client kept alive per endpoint.
#include <httplib.h>

#include <exception>

#include "dedi/http_transport.h"

namespace dedi {
namespace {

class HttplibTransport final : public HttpTransport {
 public:
  explicit HttplibTransport(const HttpTimeouts& timeouts) : timeouts_(timeouts) {}

  std::optional<HttpResponse> Send(const HttpEndpoint& endpoint, const HttpRequest& request) override {
    if (endpoint.port < 1 || endpoint.port > 65535) return std::nullopt;
    try {
      httplib::ClientImpl& client = ClientFor(endpoint);
      httplib::Request outgoing;
      outgoing.method = request.method;
      outgoing.path = request.target;
      outgoing.body = request.body;
      for (const HttpHeader& header : request.headers) outgoing.headers.emplace(header.name, header.value);
      const httplib::Result result = client.send(outgoing);
      if (!result) return std::nullopt;
      HttpResponse response;
      response.status = result->status;
      response.body = result->body;
      const auto [first, last] = result->headers.equal_range("Set-Cookie");
      for (auto it = first; it != last; ++it) response.set_cookies.push_back(it->second);
      return response;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

 private:
  httplib::ClientImpl& ClientFor(const HttpEndpoint& endpoint) {
    if (!client_ || endpoint.host != endpoint_.host || endpoint.port != endpoint_.port) {
      endpoint_ = endpoint;
      client_ = std::make_unique<httplib::ClientImpl>(endpoint.host, endpoint.port);
      client_->set_keep_alive(true);
      client_->set_tcp_nodelay(true);
      client_->set_follow_location(false);
      client_->set_url_encode(false);  // targets arrive encoded
      client_->set_connection_timeout(timeouts_.connect);
      client_->set_read_timeout(timeouts_.read);
      client_->set_write_timeout(timeouts_.write);
    }
    return *client_;
  }

  HttpTimeouts timeouts_;
  HttpEndpoint endpoint_;
  std::unique_ptr<httplib::ClientImpl> client_;
};

}  // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport(const HttpTimeouts& timeouts) {
  return std::make_unique<HttplibTransport>(timeouts);
}

}  // namespace dedi
