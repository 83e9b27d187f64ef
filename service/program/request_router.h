// SPDX-License-Identifier: Apache-2.0
// The one table that sends a request to its handler, by its lower-cased path.
#pragma once

#include <functional>

#include "http/web_types.h"

namespace dedi::service {

struct Session;
struct ServiceState;

// A handler's answer, or the slow rest of the request (a password hash) that
// runs once the request lock is released and then makes the answer.
struct Routed {
  WebAnswer answer;
  std::function<WebAnswer()> outside_lock;

  Routed(WebAnswer plain) : answer(std::move(plain)) {}  // NOLINT: every plain answer is a Routed
  explicit Routed(std::function<WebAnswer()> rest) : outside_lock(std::move(rest)) {}
};

// Errors that escape a handler (or its slow rest) become status 500 with their message.
Routed Route(const WebRequest& request, Session& session, ServiceState& state);
WebAnswer ErrorAnswer(const std::exception& error);

}  // namespace dedi::service
