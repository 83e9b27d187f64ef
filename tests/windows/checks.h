// SPDX-License-Identifier: Apache-2.0
// A minimal check harness for the programs run under Wine: every failed
// check prints its place, the expression and both values; the exit code
// says whether any failed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace dedi::wintest {

inline int& FailureCount() {
  static int count = 0;
  return count;
}

inline std::string Show(std::u16string_view text) {
  std::string out = "u\"";
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out + "\"";
}

inline std::string Show(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
    }
  }
  return out + "\"";
}

template <typename T>
std::string Show(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
    return Show(std::u16string_view(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return Show(std::string_view(value));
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(value));
  } else {
    return std::to_string(value);
  }
}

inline void Fail(const char* file, int line, const std::string& what) {
  ++FailureCount();
  std::printf("FAIL %s:%d: %s\n", file, line, what.c_str());
  std::fflush(stdout);
}

template <typename A, typename B>
void CheckEqual(const A& actual, const B& expected, const char* file, int line, const char* expression) {
  if (actual == expected) return;
  Fail(file, line, std::string(expression) + ": got " + Show(actual) + ", expected " + Show(expected));
}

// The last line the harness requires: a program that stopped early never prints it.
inline int Finish(const char* program) {
  std::printf("%s: %s (%d failed)\n", program, FailureCount() == 0 ? "PASSED" : "FAILED", FailureCount());
  return FailureCount() == 0 ? 0 : 1;
}

}  // namespace dedi::wintest

#define CHECK(cond) ((cond) ? void() : ::dedi::wintest::Fail(__FILE__, __LINE__, #cond))
#define CHECK_EQ(actual, expected) \
  ::dedi::wintest::CheckEqual((actual), (expected), __FILE__, __LINE__, #actual " == " #expected)
