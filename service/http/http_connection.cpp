// SPDX-License-Identifier: Apache-2.0
#include "http/http_connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "http/http_answer_text.h"
#include "http/http_request_reading.h"

namespace dedi::service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr std::size_t kReadChunk = 4096;
// After the last answer the client may still be sending (a body past the
// limit): that is read and dropped for a while, so that closing does not
// reset the connection before the client has read the answer.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 256 * 1024;
// A connection keeps the buffer of its last answer for the next one, unless
// it was a large page.
constexpr std::size_t kKeptAnswerBytes = 64 * 1024;

HttpAnswer StatusOnly(http::status status) {
  HttpAnswer answer;
  answer.answer.status = static_cast<int>(status);
  answer.answer.content_type.clear();
  return answer;
}

// The reading, handing off and answering that plain and TLS connections
// share; `Derived` gives the stream, the start and the end.
template <class Derived>
class Connection : public Expiring {
 public:
  Connection(ConnectionSocket& socket, std::string remote_addr, ConnectionShared& shared)
      : buffer_(ReadBufferLimit(shared.settings)),
        shared_(shared),
        remote_addr_(std::move(remote_addr)),
        keep_alive_timeout_(std::chrono::ceil<std::chrono::seconds>(shared.settings.keep_alive_idle)) {
    beast::error_code ec;
    const tcp::endpoint local = socket.local_endpoint(ec);
    if (!ec) {
      local_addr_ = local.address().to_string();
      local_port_ = local.port();
    }
  }
  ~Connection() override { shared_.admission.Release(remote_addr_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A limit passed: whatever the connection waits for ends with an error.
  void Expire() override { Close(); }

 protected:
  Derived& Self() { return static_cast<Derived&>(*this); }

  // Between requests the connection may be idle for keep_alive_idle; from the
  // first byte the whole request must arrive within request_timeout.
  void WaitForRequest() {
    if (buffer_.size() > 0) return ReadRequest();
    if constexpr (Derived::kWaitsForReadiness) return AwaitReadable();
    ReadFirstBytes();
  }

  void ReadFirstBytes() {
    ExpireAfter(shared_.settings.keep_alive_idle);
    Self().Stream().async_read_some(buffer_.prepare(kReadChunk),
                                    [self = Self().shared_from_this()](beast::error_code ec, std::size_t n) {
                                      if (ec) return self->Close();
                                      self->buffer_.commit(n);
                                      self->ReadRequest();
                                    });
  }

  void Close() {
    NeverExpire();
    beast::error_code ignored;
    Self().Socket().shutdown(tcp::socket::shutdown_both, ignored);
    Self().Socket().close(ignored);
  }

  beast::flat_buffer buffer_;
  ConnectionShared& shared_;

 private:
  // A read tried at once, as Asio does, lets a client that answers quickly
  // overtake the connections already queued in the poller: with thousands of
  // kept-alive connections those then wait seconds. Waiting for readiness
  // serves the requests in the order they came.
  void AwaitReadable() {
    ExpireAfter(shared_.settings.keep_alive_idle);
    Self().Socket().async_wait(tcp::socket::wait_read, [self = Self().shared_from_this()](beast::error_code ec) {
      if (ec) return self->Close();
      self->ReadFirstBytes();
    });
  }

  void ReadRequest() {
    parser_.emplace();
    ApplyLimits(*parser_, shared_.settings);
    ExpireAfter(shared_.settings.request_timeout);
    http::async_read(Self().Stream(), buffer_, *parser_,
                     [self = Self().shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
  }

  void OnRequest(const beast::error_code& ec) {
    const ReadVerdict verdict = JudgeRead(ec, *parser_);
    if (verdict.action == ReadVerdict::Close) return Close();  // gone, or too slow
    const auto& message = parser_->get();
    if (!ec) version_ = message.version();
    if (verdict.action == ReadVerdict::Refuse) return AnswerAndEnd(verdict.status);
    NeverExpire();  // the handler may take its time

    keep_alive_ = message.keep_alive();
    head_ = message.method() == http::verb::head;
    std::string cookie;
    WebRequest request = ToWebRequest(message, cookie);
    request.remote_addr = remote_addr_;
    request.local_addr = local_addr_;
    request.local_port = local_port_;
    request.secure = Derived::kSecure;
    parser_.reset();

    if (std::optional<HttpAnswer> answer = HandleAtOnce(request, cookie)) return Answer(*answer);
    const bool queued = shared_.pool.Submit(
        [self = Self().shared_from_this(), request = std::move(request), cookie = std::move(cookie)] {
          HttpAnswer answer = self->Handle(request, cookie);
          asio::post(self->Self().Stream().get_executor(),
                     [self, answer = std::move(answer)] { self->Answer(answer); });
        });
    if (!queued) AnswerAndEnd(http::status::service_unavailable);
  }

  // Runs on the I/O thread; an error gives a 500 here as on a handler thread.
  std::optional<HttpAnswer> HandleAtOnce(const WebRequest& request, const std::string& cookie) {
    if (!shared_.quick_handler) return std::nullopt;
    try {
      return shared_.quick_handler(request, cookie);
    } catch (const std::exception&) {
      return StatusOnly(http::status::internal_server_error);
    }
  }

  // Runs on a handler thread.
  HttpAnswer Handle(const WebRequest& request, const std::string& cookie) {
    try {
      return shared_.handler(request, cookie);
    } catch (const std::exception&) {
      return StatusOnly(http::status::internal_server_error);
    }
  }

  void AnswerAndEnd(http::status status) {
    keep_alive_ = false;
    if (version_ == 0) version_ = 11;
    Answer(StatusOnly(status));
  }

  void Answer(const HttpAnswer& answer) {
    if (out_.capacity() > kKeptAnswerBytes) std::string().swap(out_);
    out_.clear();
    AppendAnswer(out_, answer, {version_, keep_alive_, head_, keep_alive_timeout_});
    ExpireAfter(shared_.settings.request_timeout);
    asio::async_write(Self().Stream(), asio::buffer(out_),
                      [self = Self().shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->Close();
                        if (!self->keep_alive_) return self->Self().End();
                        self->WaitForRequest();
                      });
  }

  std::string remote_addr_;
  std::string local_addr_;
  int local_port_ = 0;
  const std::chrono::seconds keep_alive_timeout_;
  std::optional<RequestParser> parser_;
  std::string out_;  // the answer being written
  unsigned version_ = 0;
  bool keep_alive_ = false;
  bool head_ = false;
};

class PlainConnection : public Connection<PlainConnection>, public std::enable_shared_from_this<PlainConnection> {
 public:
  static constexpr bool kSecure = false;
#ifdef _WIN32
  // Completions already come in order there, and a wait for readiness would
  // go through Asio's select() thread, which holds at most 1024 sockets.
  static constexpr bool kWaitsForReadiness = false;
#else
  static constexpr bool kWaitsForReadiness = true;
#endif

  PlainConnection(ConnectionSocket socket, std::string remote_addr, ConnectionShared& shared)
      : Connection(socket, std::move(remote_addr), shared), socket_(std::move(socket)) {}

  ConnectionSocket& Stream() { return socket_; }
  ConnectionSocket& Socket() { return socket_; }
  // The first request usually arrives with the connection: read at once.
  void Begin(DeadlineSweep& deadlines) {
    deadlines.Watch(shared_from_this());
    ReadFirstBytes();
  }

  // Half-closes, then drops what still arrives for a bounded while.
  void End() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    ExpireAfter(kLingerTime);
    Drain(0);
  }

 private:
  void Drain(std::size_t dropped) {
    buffer_.clear();
    socket_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = shared_from_this(), dropped](beast::error_code ec, std::size_t n) {
                              if (ec || dropped + n >= kLingerBytes) return self->Close();
                              self->Drain(dropped + n);
                            });
  }

  ConnectionSocket socket_;
};

class TlsConnection : public Connection<TlsConnection>, public std::enable_shared_from_this<TlsConnection> {
 public:
  static constexpr bool kSecure = true;
  // The TLS layer may already hold a whole request that the socket no longer
  // shows as readable.
  static constexpr bool kWaitsForReadiness = false;

  TlsConnection(ConnectionSocket socket, std::string remote_addr, ConnectionShared& shared,
                asio::ssl::context& context)
      : Connection(socket, std::move(remote_addr), shared), stream_(std::move(socket), context) {}

  asio::ssl::stream<ConnectionSocket>& Stream() { return stream_; }
  ConnectionSocket& Socket() { return stream_.next_layer(); }

  // The handshake counts as part of the first request.
  void Begin(DeadlineSweep& deadlines) {
    deadlines.Watch(shared_from_this());
    ExpireAfter(shared_.settings.request_timeout);
    stream_.async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Close();
      self->WaitForRequest();
    });
  }

  void End() {
    ExpireAfter(kLingerTime);
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) { self->Close(); });
  }

 private:
  asio::ssl::stream<ConnectionSocket> stream_;
};

}  // namespace

void ServePlainConnection(ConnectionSocket socket, std::string remote_addr, ConnectionShared& shared,
                          DeadlineSweep& deadlines) {
  std::make_shared<PlainConnection>(std::move(socket), std::move(remote_addr), shared)->Begin(deadlines);
}

void ServeTlsConnection(ConnectionSocket socket, std::string remote_addr, ConnectionShared& shared,
                        DeadlineSweep& deadlines, asio::ssl::context& context) {
  std::make_shared<TlsConnection>(std::move(socket), std::move(remote_addr), shared, context)->Begin(deadlines);
}

}  // namespace dedi::service
