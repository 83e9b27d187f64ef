// SPDX-License-Identifier: Apache-2.0
// The bytes of one HTTP answer: status line, header fields and body, in the
// order and spelling clients have always received from this server.
#pragma once

#include <chrono>
#include <string>

#include "http/http_server.h"

namespace dedi::service {

struct AnswerFraming {
  unsigned version = 11;  // 10 or 11, as the request asked
  bool keep_alive = false;
  bool head_only = false;  // HEAD: the length of the body, but no body
  std::chrono::seconds keep_alive_timeout{5};
};

// Appends to `out`, whose capacity a connection keeps from one answer to the
// next.
void AppendAnswer(std::string& out, const HttpAnswer& answer, const AnswerFraming& framing);

}  // namespace dedi::service
