// SPDX-License-Identifier: Apache-2.0
#include "program/http_host.h"

#include <algorithm>
#include <stdexcept>

#include "program/browser_policy.h"
#include "program/request_dispatcher.h"

namespace dedi::service {
namespace {

// The policy headers follow the path as requested, and a cookie is set only when the dispatcher
// started a new session.
HttpAnswer AnswerOf(DispatchResult result, const WebRequest& request) {
  HttpAnswer answer{std::move(result.answer), {}};
  ApplyBrowserPolicy(request.path, answer.answer);
  if (!result.new_session_id.empty())
    answer.set_cookie = SessionCookie(result.new_session_id, request.secure);
  return answer;
}

HttpAnswer Dispatch(RequestDispatcher& dispatcher, const WebRequest& request, const std::string& cookie_header) {
  return AnswerOf(dispatcher.Handle(request, SessionIdFromCookieHeader(cookie_header)), request);
}

// No answer means the dispatcher could not answer at once, so the request goes to the ordinary
// handler.
std::optional<HttpAnswer> DispatchAtOnce(RequestDispatcher& dispatcher, const WebRequest& request,
                                         const std::string& cookie_header) {
  std::optional<DispatchResult> result =
      dispatcher.TryHandleAtOnce(request, SessionIdFromCookieHeader(cookie_header));
  if (!result) return std::nullopt;
  return AnswerOf(std::move(*result), request);
}

}  // namespace

// Both handlers hold the dispatcher by reference, so it must outlive the host.
HttpHost::HttpHost(RequestDispatcher& dispatcher, const HttpServerSettings& settings)
    : dispatcher_(dispatcher),
      server_(
          settings,
          [&dispatcher](const WebRequest& request, const std::string& cookie_header) {
            return Dispatch(dispatcher, request, cookie_header);
          },
          [&dispatcher](const WebRequest& request, const std::string& cookie_header) {
            return DispatchAtOnce(dispatcher, request, cookie_header);
          }) {}

// Stop runs here even after an explicit Stop; the sweeper is joined only while still joinable.
HttpHost::~HttpHost() { Stop(); }

void HttpHost::Start(const std::string& address, int port) {
  // The port is checked before any bind, and the sweeper starts only after the server did, so a
  // failed start leaves no thread.
  if (port < 1 || port > 65535) throw std::runtime_error("the port " + std::to_string(port) + " is not valid");
  server_.Start(address, port);
  sweeper_ = std::thread([this] { Sweep(); });
}

void HttpHost::Stop() {
  {
    // The flag is set under the mutex so the sweeper's wait cannot check it and then sleep past
    // the notification.
    std::lock_guard guard(sweeper_mutex_);
    stopping_ = true;
  }
  sweeper_wake_.notify_all();
  // The sweeper is joined before the server stops.
  if (sweeper_.joinable()) sweeper_.join();
  server_.Stop();
}

void HttpHost::Sweep() {
  // A quarter of the session time-out, held between 10 ms and 1 s: a 20-minute time-out gives 1 s,
  // a 20 ms one gives 5 ms and so 10 ms.
  const auto interval = std::clamp(dispatcher_.SessionTimeout() / 4, std::chrono::milliseconds(10),
                                   std::chrono::milliseconds(1000));
  std::unique_lock guard(sweeper_mutex_);
  // With a predicate, wait_for returns true only once stopping_ is set; after each interval
  // without it, a sweep runs.
  while (!sweeper_wake_.wait_for(guard, interval, [this] { return stopping_; })) {
    // The mutex is released during the sweep so Stop can set the flag meanwhile; the dispatcher
    // takes its own lock.
    guard.unlock();
    dispatcher_.NoticeDatabaseChanges();
    dispatcher_.EndIdleSessions();
    guard.lock();
  }
}

}  // namespace dedi::service
