// SPDX-License-Identifier: Apache-2.0
#include "http/http_answer_text.h"

#include <boost/beast/http/status.hpp>

#include <charconv>
#include <string_view>

namespace dedi::service {
namespace {

void AppendNumber(std::string& out, unsigned long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A value never ends the field early: line breaks are dropped.
void AppendField(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  for (const char c : value)
    if (c != '\r' && c != '\n') out += c;
  out += "\r\n";
}

}  // namespace

void AppendAnswer(std::string& out, const HttpAnswer& answer, const AnswerFraming& framing) {
  const WebAnswer& web = answer.answer;
  out += framing.version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  AppendNumber(out, static_cast<unsigned>(web.status));
  out += ' ';
  const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(web.status));
  out.append(reason.data(), reason.size());
  out += "\r\n";
  if (!web.content_type.empty()) AppendField(out, "Content-Type", web.content_type);
  if (!web.location.empty()) AppendField(out, "Location", web.location);
  if (!answer.set_cookie.empty()) AppendField(out, "Set-Cookie", answer.set_cookie);
  // No browser may take an answer for another type than it says (an image
  // for a page, a command's text for a script).
  out += "X-Content-Type-Options: nosniff\r\n";
  for (const auto& [name, value] : web.headers) AppendField(out, name, value);
  out += "Content-Length: ";
  AppendNumber(out, web.body.size());
  out += "\r\n";
  // HTTP/1.1 keeps a connection unless told otherwise, HTTP/1.0 the reverse.
  if (framing.version == 10 && framing.keep_alive) out += "Connection: keep-alive\r\n";
  if (framing.version != 10 && !framing.keep_alive) out += "Connection: close\r\n";
  if (framing.keep_alive) {
    out += "Keep-Alive: timeout=";
    AppendNumber(out, static_cast<unsigned long long>(framing.keep_alive_timeout.count()));
    out += "\r\n";
  }
  out += "\r\n";
  if (!framing.head_only) out += web.body;
}

}  // namespace dedi::service
