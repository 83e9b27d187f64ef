// SPDX-License-Identifier: Apache-2.0
#include "pages/page_policy.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "login/platform_crypto.h"
#include "pages/pages.h"

namespace dedi::service {
namespace {

// A browser hashes a script as the page's text holds it, where every line
// ends in LF alone (HTML reads CR LF and CR as LF).
std::string AsParsed(std::string_view script) {
  std::string text;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '\r') {
      text += script[i];
    } else if (i + 1 == script.size() || script[i + 1] != '\n') {
      text += '\n';
    }
  }
  return text;
}

// A hash source: 'sha256-' and the digest in base64 with padding.
std::string HashSource(std::string_view script) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::array<std::uint8_t, 32> digest = Sha256(AsParsed(script));
  std::string text = "'sha256-";
  for (std::size_t i = 0; i < digest.size(); i += 3) {
    const std::size_t left = digest.size() - i;
    const std::uint32_t byte0 = digest[i];
    const std::uint32_t byte1 = left > 1 ? digest[i + 1] : 0u;
    const std::uint32_t byte2 = left > 2 ? digest[i + 2] : 0u;
    const std::uint32_t group = byte0 << 16 | byte1 << 8 | byte2;
    for (std::size_t k = 0; k < 4; ++k) text += k <= left ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text + "'";
}

}  // namespace

const std::string& PageContentSecurityPolicy() {
  // The onsubmit handlers are inline event handlers: their hashes count
  // only with 'unsafe-hashes'.
  static const std::string policy = "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; script-src " +
                                    HashSource(ConfigFormCheckScript()) + " 'unsafe-hashes' " +
                                    HashSource(kConfigFormOnSubmit) + " " + HashSource(kRemoveUserOnSubmit) +
                                    "; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
  return policy;
}

}  // namespace dedi::service
