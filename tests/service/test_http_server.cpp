// SPDX-License-Identifier: Apache-2.0
// The HTTP server against hostile and careless clients on loopback: limits of
// head and body, slow senders, idle connections, the connection limit, a
// handler that blocks, and clients that leave mid-answer. Every loop here is
// bounded in count and in time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/host_name.hpp>

#include "http/allowed_hosts.h"
#include "http/http_answer_text.h"
#include "http/http_server.h"
#include "http/url_form.h"

namespace dedi::service {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One client connection with a bounded wait on every read.
class Peer {
 public:
  explicit Peer(int port, const char* from = "127.0.0.1") : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
      throw std::runtime_error(std::string("cannot bind to ") + from);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  // Tests end a connection by destroying its Peer, for example through pop_back or the end of a
  // loop body, and then wait for the server to notice.
  ~Peer() { ::close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // MSG_NOSIGNAL makes a send on a connection the server already closed return an error instead of
  // raising SIGPIPE. A short send counts as false just like an error, which some loops read as a
  // sign that the server has gone.
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // One answer (head and Content-Length body); what arrived so far when the
  // server closes or `wait` passes.
  std::string Answer(std::chrono::milliseconds wait = 5000ms) {
    // Every read waits only for the time left until one shared deadline, so `wait` bounds the
    // whole answer rather than each read. A recv of zero (closed) or below (error) ends the loop
    // with the bytes gathered so far.
    std::string raw;
    const auto deadline = Clock::now() + wait;
    while (!Complete(raw)) {
      if (!Readable(deadline)) break;
      char buffer[16384];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      raw.append(buffer, static_cast<std::size_t>(n));
    }
    return raw;
  }

  // The result of Send is ignored; if the request never went out, Answer simply returns whatever
  // arrived within its default five seconds.
  std::string Get(const std::string& target) {
    Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return Answer();
  }

  // True when the server closed the connection within `wait` (reading and
  // dropping whatever came before).
  bool ClosedWithin(std::chrono::milliseconds wait) {
    // Data that arrives is read and thrown away while waiting. Only a recv of zero or an error
    // counts as closed, and reaching the deadline with the connection still open gives false.
    const auto deadline = Clock::now() + wait;
    char buffer[4096];
    while (Readable(deadline)) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
    }
    return false;
  }

  int fd() const { return fd_; }

 private:
  // The length is looked up only inside the head: a missing header gives npos, which is never
  // below head_end, so the length is zero. The offset 16 is the length of "Content-Length: ", and
  // the match is case-sensitive with one space. For example, head_end 40 with "Content-Length: 3"
  // needs 40 + 4 + 3 = 47 bytes.
  static bool Complete(const std::string& raw) {
    const auto head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    const auto at = raw.find("Content-Length: ");
    const std::size_t length = at < head_end ? std::stoul(raw.substr(at + 16)) : 0;
    return raw.size() >= head_end + 4 + length;
  }

  // The remaining time is rounded down to whole milliseconds, so under one millisecond counts as
  // expired. poll also reports a hang-up as ready, which lets the following recv see the close.
  bool Readable(Clock::time_point deadline) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(left)) > 0;
  }

  int fd_;
};

// Takes the three digits after "HTTP/1.1 " in the status line. Anything under 12 bytes, including
// no answer at all, gives an empty string, so comparing it with a status fails.
std::string Status(const std::string& answer) { return answer.size() >= 12 ? answer.substr(9, 3) : ""; }
// Everything after the first blank line; an answer whose head never ended gives an empty body.
std::string Body(const std::string& answer) {
  const auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? "" : answer.substr(at + 4);
}

// A server whose handler echoes method, path and parameters; "/slow" waits
// until released, "/big" answers `big_size` bytes.
class ServerTest : public ::testing::Test {
 protected:
  // The handler reads big_size_ at each request, so a test may change it between requests. It
  // ignores its second argument. Port zero lets the server choose a free port, which Port() reads
  // back.
  void StartServer(HttpServerSettings settings = {}, HttpQuickHandler quick_handler = {}) {
    server_ = std::make_unique<HttpServer>(settings, [this](const WebRequest& request, const std::string&) {
      HttpAnswer answer;
      // Blocks a handler thread on the shared future until the test or TearDown sets
      // release_promise_; once set, every later /slow returns at once.
      if (request.path == "/slow") release_.wait();
      if (request.path == "/big") {
        answer.answer.body.assign(big_size_, 'b');
        return answer;
      }
      answer.answer.body = request.method + " " + request.path;
      for (const auto& [name, value] : request.params) answer.answer.body += " " + name + "=" + value;
      return answer;
    }, std::move(quick_handler));
    server_->Start("127.0.0.1", 0);
  }
  // The promise is set before Stop so that no handler stays blocked in /slow while the server
  // stops. Tests that set it themselves put a fresh promise in its place, because setting a
  // promise twice throws.
  void TearDown() override {
    release_promise_.set_value();
    if (server_) server_->Stop();
  }
  // Waits (bounded) until the server holds `count` connections.
  bool OpenConnectionsReach(std::size_t count, std::chrono::milliseconds wait = 20000ms) {
    const auto deadline = Clock::now() + wait;
    while (server_->OpenConnections() != count) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  int Port() const { return server_->Port(); }

  std::promise<void> release_promise_;
  // The future is taken from release_promise_ during initialisation, which is only valid because
  // release_promise_ is declared first. Later replacing the promise leaves this future, already
  // ready, untouched.
  std::shared_future<void> release_ = release_promise_.get_future().share();
  std::size_t big_size_ = 0;
  std::unique_ptr<HttpServer> server_;
};

TEST_F(ServerTest, RequestsAreDecodedAndConnectionsKeptAlive) {
  StartServer();
  Peer peer(Port());
  // The expected body shows the decoding rules. In the path, %20 becomes a space and '+' stays. In
  // the query, '+' becomes a space, the broken %zz is kept as it is, a parameter with an empty
  // name ("=skipped") is dropped, and "z" without '=' gets an empty value.
  const std::string answer = peer.Get("/a%20b+c?x=1+2&y=%41%zz&=skipped&z");
  EXPECT_EQ(Status(answer), "200");
  EXPECT_NE(answer.find("Content-Type: text/html; charset=ISO-8859-1\r\n"), std::string::npos);
  EXPECT_NE(answer.find("Keep-Alive: timeout=5\r\n"), std::string::npos);
  EXPECT_EQ(Body(answer), "GET /a b+c x=1 2 y=A%zz z=");
  // 18 is the length of "action=a+b&usr=%7E": 10 for "action=a+b", 1 for '&' and 7 for "usr=%7E".
  // The form parameters follow the query parameters in the echoed body.
  peer.Send("POST /act?q=1 HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 18\r\n\r\naction=a+b&usr=%7E");
  EXPECT_EQ(Body(peer.Answer()), "POST /act q=1 action=a b usr=~");
  peer.Send("HEAD /h HTTP/1.1\r\nHost: h\r\n\r\n");
  // The handler still runs for HEAD and its body "HEAD /h" has 7 bytes. Since no body follows,
  // Answer would wait for those bytes, so the short wait ends it.
  const std::string head = peer.Answer(300ms);  // no body follows the head
  EXPECT_NE(head.find("Content-Length: 7\r\n"), std::string::npos);  // the length GET would have
  // After the 405, the server closes even this kept-alive connection.
  peer.Send("PUT /p HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(Status(peer.Answer()), "405");
  EXPECT_TRUE(peer.ClosedWithin(3000ms));
}

TEST_F(ServerTest, OversizedHeadAndBodyAreAnsweredAndClosed) {
  StartServer();
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  };
  // 9000 pad bytes exceed the 8192 of 8 KiB, and 70000 exceeds 65536. In the chunked case, 11170
  // is 70000 written in hexadecimal, so the single chunk declares exactly the bytes that follow.
  const std::vector<Case> cases = {
      {"head over 8 KiB", "GET / HTTP/1.1\r\nHost: h\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n", "431"},
      {"declared body over 64 KiB",
       "POST /act HTTP/1.1\r\nHost: h\r\nContent-Length: 70000\r\n\r\n" + std::string(70000, 'a'), "413"},
      {"chunked body over 64 KiB",
       "POST /act HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n11170\r\n" + std::string(70000, 'a') +
           "\r\n0\r\n\r\n",
       "413"},
      {"malformed request line", "GET\r\n\r\n", "400"},
  };
  // Each case needs a fresh connection because the server closes the one it refused. The final
  // client shows that the refusals left the server serving.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Peer peer(Port());
    peer.Send(c.request);
    EXPECT_EQ(Status(peer.Answer()), c.status);
    EXPECT_TRUE(peer.ClosedWithin(3000ms));
  }
  Peer after(Port());
  EXPECT_EQ(Body(after.Get("/still")), "GET /still");
}

// Beast's limits of head and body leave out a chunk's size line (and its
// extensions): only the bound on the read buffer stops one that never ends.
TEST_F(ServerTest, AChunkSizeLineThatNeverEndsIsAnswered400) {
  // A request time-out of five seconds makes the four-second bound below tell apart an answer
  // caused by the read-buffer bound from one caused by the time-out.
  HttpServerSettings settings;
  settings.request_timeout = 5000ms;
  StartServer(settings);
  Peer peer(Port());
  // "1;" opens a chunk-size line with an extension that the following bytes never end.
  ASSERT_TRUE(peer.Send("POST /act HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1;"));
  const std::string piece(65536, 'x');
  const auto started = Clock::now();
  std::size_t sent = 0;
  while (sent < 64 * 1024 * 1024 && Clock::now() - started < 3000ms && peer.Send(piece)) sent += piece.size();
  EXPECT_EQ(Status(peer.Answer(1000ms)), "400");
  EXPECT_LT(Clock::now() - started, 4000ms) << "answered only by the request time-out";
  Peer after(Port());
  EXPECT_EQ(Body(after.Get("/still")), "GET /still");
}

// A Transfer-Encoding whose last coding is not chunked leaves the body's
// length unknown: taken as no body, its bytes would be read as the next request.
TEST_F(ServerTest, ATransferEncodingNotEndingInChunkedIsAnswered400) {
  StartServer();
  // The bytes after the head would read as a second request if the server took the body as empty.
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: h\r\n\r\n";
  for (const char* coding : {"gzip", "chunked, gzip", "identity"}) {
    SCOPED_TRACE(coding);
    Peer peer(Port());
    peer.Send(std::string("POST /act HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: ") + coding + "\r\n\r\n" + smuggled);
    const std::string answer = peer.Answer();
    EXPECT_EQ(Status(answer), "400");
    EXPECT_TRUE(peer.ClosedWithin(3000ms));
  }
  // A well-formed chunked form body ("3" then "a=b", then the zero chunk) still reaches the
  // handler as parameters.
  Peer chunked(Port());
  chunked.Send("POST /act HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\n\r\n3\r\na=b\r\n0\r\n\r\n");
  EXPECT_EQ(Body(chunked.Answer()), "POST /act a=b");
}

TEST_F(ServerTest, SlowSendersAndIdleConnectionsAreClosed) {
  HttpServerSettings settings;
  // The idle limit is shorter than the request time-out, so the idle connection closes about 300
  // ms after its answer and the slow one after about 600 ms.
  settings.request_timeout = 600ms;
  settings.keep_alive_idle = 300ms;
  StartServer(settings);
  Peer idle(Port());
  EXPECT_EQ(Status(idle.Get("/one")), "200");
  Peer slow(Port());
  const auto started = Clock::now();
  bool closed = false;
  for (int i = 0; i < 30 && !closed; ++i) {  // one byte every 100 ms: the head never completes in time
    // A failed send counts as closed too, since the server may close between two bytes.
    closed = !slow.Send("G") || slow.ClosedWithin(100ms);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(Clock::now() - started, 2000ms);
  // The idle connection got its answer, but then sent nothing more and has passed keep_alive_idle.
  EXPECT_TRUE(idle.ClosedWithin(1000ms));
  EXPECT_TRUE(OpenConnectionsReach(0));
}

TEST_F(ServerTest, ConnectionsPastTheLimitAreClosedAndTheOthersKeepWorking) {
  HttpServerSettings settings;
  settings.max_connections = 64;
  StartServer(settings);
  std::vector<std::unique_ptr<Peer>> peers;
  // The kernel completes the TCP connection even for a client over the limit, so the limit shows
  // only as the server closing that connection.
  for (int i = 0; i < 64; ++i) peers.push_back(std::make_unique<Peer>(Port()));
  ASSERT_TRUE(OpenConnectionsReach(64));
  Peer refused(Port());
  refused.Send("GET /65 HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_TRUE(refused.ClosedWithin(3000ms));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Body(peers[static_cast<std::size_t>(i)]->Get("/n")), "GET /n") << i;
  // Destroying one Peer frees a place; waiting for 63 makes sure the server has counted the close
  // before the next client connects.
  peers.pop_back();
  ASSERT_TRUE(OpenConnectionsReach(63));
  Peer admitted(Port());
  EXPECT_EQ(Body(admitted.Get("/again")), "GET /again");
}

TEST_F(ServerTest, OneAddressCannotTakeEveryConnection) {
  HttpServerSettings settings;
  settings.max_connections = 64;
  settings.max_connections_per_address = 8;
  StartServer(settings);
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 8; ++i) peers.push_back(std::make_unique<Peer>(Port(), "127.0.0.1"));
  ASSERT_TRUE(OpenConnectionsReach(8));
  Peer refused(Port(), "127.0.0.1");
  refused.Send("GET /9 HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_TRUE(refused.ClosedWithin(3000ms));
  Peer other(Port(), "127.0.0.2");
  EXPECT_EQ(Body(other.Get("/other")), "GET /other");
  for (auto& peer : peers) EXPECT_EQ(Body(peer->Get("/n")), "GET /n");
  peers.pop_back();
  ASSERT_TRUE(OpenConnectionsReach(8));  // seven from 127.0.0.1 and the one from 127.0.0.2
  Peer admitted(Port(), "127.0.0.1");
  EXPECT_EQ(Body(admitted.Get("/again")), "GET /again");
}

TEST_F(ServerTest, ABlockedHandlerDoesNotHoldUpOtherConnections) {
  HttpServerSettings settings;
  // One I/O thread and two handler threads: /slow holds one handler thread, and the quick requests
  // must all pass through the other while the single I/O thread stays free.
  settings.io_threads = 1;
  settings.handler_threads = 2;
  settings.request_timeout = 200ms;  // bounds the request and its answer, not the handler
  StartServer(settings);
  Peer blocked(Port());
  blocked.Send("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n");
  for (int i = 0; i < 20; ++i) {
    Peer other(Port());
    EXPECT_EQ(Body(other.Get("/quick")), "GET /quick");
  }
  EXPECT_EQ(blocked.Answer(500ms), "");  // still waiting in its handler
  release_promise_.set_value();
  // A fresh promise, so TearDown's set_value does not meet one that is already satisfied.
  release_promise_ = {};
  EXPECT_EQ(Body(blocked.Answer()), "GET /slow");
}

TEST_F(ServerTest, QuickRequestsAreAnsweredWithoutAHandlerThread) {
  HttpServerSettings settings;
  settings.handler_threads = 1;
  // The quick handler receives the Cookie header's value as a whole. It answers /at-once itself,
  // throws for /fails, which the server turns into a 500, and returns nullopt for every other path
  // so that it goes to the handler threads.
  StartServer(settings, [](const WebRequest& request, const std::string& cookie) -> std::optional<HttpAnswer> {
    if (request.path == "/fails") throw std::runtime_error("broken");
    if (request.path != "/at-once") return std::nullopt;
    HttpAnswer answer;
    answer.answer.body = "at once " + cookie;
    return answer;
  });
  Peer blocked(Port());
  blocked.Send("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n");  // takes the one handler thread
  Peer quick(Port());
  for (int i = 0; i < 3; ++i) {
    quick.Send("GET /at-once HTTP/1.1\r\nHost: h\r\nCookie: c=1\r\n\r\n");
    EXPECT_EQ(Body(quick.Answer()), "at once c=1");
  }
  EXPECT_EQ(Status(quick.Get("/fails")), "500");
  Peer queued(Port());
  queued.Send("GET /other HTTP/1.1\r\nHost: h\r\n\r\n");  // declined: waits for the handler thread
  EXPECT_EQ(queued.Answer(200ms), "");
  release_promise_.set_value();
  release_promise_ = {};
  EXPECT_EQ(Body(blocked.Answer()), "GET /slow");
  EXPECT_EQ(Body(queued.Answer()), "GET /other");
}

// Both ends of every connection live in this process.
bool AllowOpenFiles(rlim_t wanted) {
  // Raises only the soft limit, and never above the hard limit. A hard limit below `wanted` gives
  // false without changing anything.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max < wanted) return false;
  limit.rlim_cur = wanted;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST_F(ServerTest, ThousandTricklingConnectionsDoNotStopANormalClient) {
  // 2200 covers the 1000 client sockets and their 1000 server ends, with room for the normal
  // client and the rest of the process.
  ASSERT_TRUE(AllowOpenFiles(2200)) << "this test needs 2200 open files";
  HttpServerSettings settings;
  settings.request_timeout = 3000ms;
  StartServer(settings);
  std::vector<std::unique_ptr<Peer>> trickling;
  // A thousand clients, from four addresses: no one address takes more than its share.
  for (int i = 0; i < 1000; ++i)
    trickling.push_back(std::make_unique<Peer>(Port(), ("127.0.0." + std::to_string(10 + i % 4)).c_str()));
  // The head is never finished: it lacks the final blank line, and only its first two bytes are
  // ever sent.
  const std::string request = "GET /never-finished HTTP/1.1\r\nHost: h\r\n";
  Peer normal(Port());
  for (std::size_t second = 0; second < 2; ++second) {  // one byte a second from each
    for (auto& peer : trickling) peer->Send(request.substr(second, 1));
    const auto started = Clock::now();
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Body(normal.Get("/n")), "GET /n");
    EXPECT_LT(Clock::now() - started, 1000ms);
    // Sleeps for the rest of the second. A negative remainder, from a round slower than one
    // second, makes sleep_for return at once.
    std::this_thread::sleep_for(1000ms - (Clock::now() - started));
  }
  // The request time-out ends every one of them.
  EXPECT_TRUE(OpenConnectionsReach(1, 5000ms)) << server_->OpenConnections();
}

TEST_F(ServerTest, ClientsThatLeaveMidAnswerCostNothing) {
  // Eight MiB is far more than the hundred bytes the client reads before it leaves with the rest
  // unread.
  big_size_ = 8 * 1024 * 1024;
  StartServer();
  for (int i = 0; i < 10; ++i) {
    Peer leaving(Port());
    leaving.Send("GET /big HTTP/1.1\r\nHost: h\r\n\r\n");
    char first[100];
    ASSERT_GT(::recv(leaving.fd(), first, sizeof first, 0), 0);
  }
  EXPECT_TRUE(OpenConnectionsReach(0));
  // Changing the size works here because the handler reads big_size_ at each request.
  big_size_ = 10;
  Peer after(Port());
  EXPECT_EQ(Body(after.Get("/big")), std::string(10, 'b'));
}

TEST_F(ServerTest, AClientThatStopsReadingIsClosedAfterTheRequestTimeout) {
  big_size_ = 32 * 1024 * 1024;  // more than both socket buffers hold
  HttpServerSettings settings;
  settings.request_timeout = 500ms;
  StartServer(settings);
  Peer stalled(Port());
  stalled.Send("GET /big HTTP/1.1\r\nHost: h\r\n\r\n");
  // Waiting for the connection to be counted first keeps the next wait from seeing zero before the
  // server has even accepted it.
  ASSERT_TRUE(OpenConnectionsReach(1));
  // Without the time-out the write would wait for ever; the bound only
  // catches that (making the 32 MiB answer takes seconds under
  // ThreadSanitizer on a busy machine).
  EXPECT_TRUE(OpenConnectionsReach(0, 30000ms));
}

// A self-signed certificate and its key as PEM files in `folder`.
void MakeCertificate(const std::filesystem::path& folder) {
  // A P-256 key and a certificate with serial 1, valid from now for 86400 seconds (one day). Its
  // subject name is also set as the issuer and it is signed with its own key, which makes it
  // self-signed. Both are written as PEM files, and both objects are freed at the end.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("dedi test"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  FILE* out = std::fopen((folder / "cert.pem").c_str(), "w");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  out = std::fopen((folder / "key.pem").c_str(), "w");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

// A TLS client over a Peer's socket; reads wait at most two seconds.
class TlsPeer {
 public:
  // The members are initialised in declaration order, peer_, then context_, then ssl_, which
  // SSL_new needs. SO_RCVTIMEO makes a read that waits two seconds fail, which ends ReadUntil.
  explicit TlsPeer(int port) : peer_(port), context_(SSL_CTX_new(TLS_client_method())), ssl_(SSL_new(context_)) {
    timeval limit{2, 0};
    ::setsockopt(peer_.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL_set_fd(ssl_, peer_.fd());
    // The handshake's last flight stays in the socket until the first
    // requests go with it, as a browser's often do.
    Cork(true);
    if (SSL_connect(ssl_) != 1) throw std::runtime_error("TLS handshake failed");
  }
  // The SSL objects are freed in the body; the socket closes afterwards, when peer_ is destroyed.
  ~TlsPeer() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
  }
  TlsPeer(const TlsPeer&) = delete;
  TlsPeer& operator=(const TlsPeer&) = delete;

  // Each request in a TLS record of its own, all in one TCP segment.
  void SendTogether(const std::vector<std::string>& requests) {
    Cork(true);
    // Each SSL_write makes its own TLS record. The cork holds them in the socket, and turning it
    // off sends them, together with any handshake bytes still held, in one segment.
    for (const std::string& request : requests) SSL_write(ssl_, request.data(), static_cast<int>(request.size()));
    Cork(false);
  }

  // Everything received until `text` has arrived or a read waits too long.
  std::string ReadUntil(const std::string& text) {
    std::string received;
    char buffer[4096];
    while (received.find(text) == std::string::npos) {
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      // A read that ends by time-out or by close stops the loop, so the result may lack `text`.
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
  }

 private:
  // TCP_CORK makes the kernel hold partial segments until it is turned off.
  void Cork(bool on) {
    const int value = on ? 1 : 0;
    ::setsockopt(peer_.fd(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
  }

  Peer peer_;
  SSL_CTX* context_;
  SSL* ssl_;
};

// A request the TLS layer already holds (one that came with the handshake,
// or the second of two records read together) is served without waiting for
// the socket to show more.
TEST_F(ServerTest, RequestsTheTlsLayerAlreadyHoldsAreAnsweredAtOnce) {
  // The process id keeps parallel runs from sharing the folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("dedi-tls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  MakeCertificate(folder);
  HttpServerSettings settings;
  settings.tls_certificate = (folder / "cert.pem").string();
  settings.tls_key = (folder / "key.pem").string();
  settings.keep_alive_idle = 5000ms;
  StartServer(settings);
  // The files are removed right after Start, so the server must have read both at Start.
  std::filesystem::remove_all(folder);
  TlsPeer peer(Port());
  for (int round = 0; round < 3; ++round) {
    // Three rounds on one connection; keep_alive_idle keeps it open between them.
    peer.SendTogether({"GET /one HTTP/1.1\r\nHost: h\r\n\r\n", "POST /two HTTP/1.1\r\nHost: h\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=b"});
    const std::string answers = peer.ReadUntil("POST /two a=b");
    EXPECT_NE(answers.find("GET /one"), std::string::npos) << round;
    EXPECT_NE(answers.find("POST /two a=b"), std::string::npos) << round << ": " << answers;
  }
}

// The bytes of an answer for each way a request can ask for it.
TEST(AnswerText, FramingFollowsTheRequest) {
  HttpAnswer page;
  page.answer.body = "<p>";
  page.answer.content_type = "text/html";
  page.set_cookie = "ID=1; Path=/";
  HttpAnswer moved;
  moved.answer.status = 302;
  // With no content type set, the expected redirect carries no Content-Type header.
  moved.answer.content_type.clear();
  // The expected Location shows the CR and LF removed from the value, so no second header line can
  // begin.
  moved.answer.location = "/home\r\nX-Injected: 1";
  struct Case {
    const char* name;
    const HttpAnswer& answer;
    AnswerFraming framing;
    std::string expected;
  } cases[] = {
      {"1.1 kept", page, {11, true, false, 5s},
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: ID=1; Path=/\r\nX-Content-Type-Options: nosniff\r\nContent-Length: 3\r\n"
       "Keep-Alive: timeout=5\r\n\r\n<p>"},
      {"1.1 closed", page, {11, false, false, 5s},
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: ID=1; Path=/\r\nX-Content-Type-Options: nosniff\r\nContent-Length: 3\r\n"
       "Connection: close\r\n\r\n<p>"},
      {"1.0 kept", page, {10, true, false, 2s},
       "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: ID=1; Path=/\r\nX-Content-Type-Options: nosniff\r\nContent-Length: 3\r\n"
       "Connection: keep-alive\r\nKeep-Alive: timeout=2\r\n\r\n<p>"},
      {"1.0 closed", page, {10, false, false, 5s},
       "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: ID=1; Path=/\r\nX-Content-Type-Options: nosniff\r\nContent-Length: 3\r\n\r\n<p>"},
      {"HEAD", page, {11, true, true, 5s},
       "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nSet-Cookie: ID=1; Path=/\r\nX-Content-Type-Options: nosniff\r\nContent-Length: 3\r\n"
       "Keep-Alive: timeout=5\r\n\r\n"},
      {"redirect, line break in a value", moved, {11, false, false, 5s},
       "HTTP/1.1 302 Found\r\nLocation: /homeX-Injected: 1\r\nX-Content-Type-Options: nosniff\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // Starting with "kept " checks that AppendAnswer appends to `out` rather than replacing it.
    std::string out = "kept ";
    AppendAnswer(out, c.answer, c.framing);
    EXPECT_EQ(out, "kept " + c.expected) << c.name;
  }
}

TEST(AllowedHosts, NamesFromTheSettingAndAnyAddress) {
  // The cases show the rules. Names match without regard to case and with one trailing dot. A port
  // must be all digits. Any IP address is allowed, but an IPv6 one only in brackets. A suffix
  // after a listed name or an address does not match.
  const AllowedHosts set = AllowedHosts::FromSetting("keys.example.lan, Other.Example");
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {
      {"keys.example.lan", true},     {"KEYS.example.lan:8074", true}, {"keys.example.lan.", true},
      {"other.example:80", true},     {"127.0.0.1:8074", true},        {"192.168.1.20", true},
      {"[::1]:8074", true},           {"[fe80::1]", true},             {"", true},  // no Host: no browser
      {"evil.example", false},        {"localhost", false},            {"keys.example.lan.evil", false},
      {"keys.example.lan:80x", false}, {"::1", false},                 {"[::1", false},
      {"127.0.0.1.evil.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(set.Allows(c.host), c.allowed) << c.host;

  // Without a setting, localhost and this machine's host name are allowed, but other names are
  // not. Both "*" and a default-constructed set allow every host.
  const AllowedHosts defaults = AllowedHosts::FromSetting(std::nullopt);
  EXPECT_TRUE(defaults.Allows("localhost:8074"));
  EXPECT_TRUE(defaults.Allows(boost::asio::ip::host_name()));
  EXPECT_FALSE(defaults.Allows("evil.example"));
  EXPECT_TRUE(AllowedHosts::FromSetting("*").Allows("evil.example"));
  EXPECT_TRUE(AllowedHosts().Allows("evil.example"));
}

TEST(PercentDecode, BytesPlusAndBrokenEscapes) {
  // The second argument turns '+' into a space. Escapes accept hex digits of either case, an
  // escape with fewer than two digits after '%' stays literal, and %00 gives a NUL byte that stays
  // in the string.
  EXPECT_EQ(PercentDecode("a%2Cb%20c%27", false), "a,b c'");
  EXPECT_EQ(PercentDecode("a+b", false), "a+b");
  EXPECT_EQ(PercentDecode("a+b", true), "a b");
  EXPECT_EQ(PercentDecode("%e2%82%ac%", true), "\xE2\x82\xAC%");
  EXPECT_EQ(PercentDecode("%4", true), "%4");
  EXPECT_EQ(PercentDecode("%00x", true), std::string("\0x", 2));
}

}  // namespace
}  // namespace dedi::service
