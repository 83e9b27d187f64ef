// SPDX-License-Identifier: Apache-2.0
#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "login/platform_crypto.h"

namespace dedi::service {
namespace {

// Formats the NTSTATUS as "0x" and eight hexadecimal digits, which take 11 of the 16 chars with
// the NUL, so every failure message carries the code CNG returned.
[[noreturn]] void Fail(const char* what, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  throw std::runtime_error(std::string(what) + " failed (" + code + ")");
}

// HMAC-SHA256 provider, opened once: the open is the costly part.
BCRYPT_ALG_HANDLE HmacSha256() {
  // A function-local static is initialized once even with concurrent callers; when Fail throws,
  // the initialization does not complete and the next call tries the open again.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    const NTSTATUS status =
        BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    if (!BCRYPT_SUCCESS(status)) Fail("opening the HMAC-SHA256 provider", status);
    return handle;
  }();
  return provider;
}

// Flags 0 open the plain hash provider Sha256 needs; the HMAC flag above makes a different
// provider, so each keeps its own handle.
BCRYPT_ALG_HANDLE Sha256Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    const NTSTATUS status = BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) Fail("opening the SHA-256 provider", status);
    return handle;
  }();
  return provider;
}

}  // namespace

void FillRandom(std::span<std::uint8_t> out) {
  // ULONG is 32 bits on Windows, so larger requests are refused before the cast could cut them
  // short.
  if (out.size() > ULONG_MAX) throw std::runtime_error("too many random bytes asked for");
  const NTSTATUS status =
      BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) Fail("BCryptGenRandom", status);
}

std::vector<std::uint8_t> Pbkdf2HmacSha256(std::string_view password, std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t length) {
  // The three lengths are cast to ULONG below, so anything larger throws instead of being
  // truncated; the iteration count goes to CNG as a 64-bit count and needs no check.
  if (password.size() > ULONG_MAX || salt.size() > ULONG_MAX || length > ULONG_MAX)
    throw std::runtime_error("PBKDF2 parameters out of range");
  std::vector<std::uint8_t> key(length);
  static char none = 0;  // CNG wants a buffer even for an empty password
  char* password_bytes = password.empty() ? &none : const_cast<char*>(password.data());
  // CNG takes the buffers as non-const but only reads the password and salt.
  const NTSTATUS status = BCryptDeriveKeyPBKDF2(
      HmacSha256(), reinterpret_cast<PUCHAR>(password_bytes), static_cast<ULONG>(password.size()),
      const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()), iterations, key.data(),
      static_cast<ULONG>(key.size()), 0);
  if (!BCRYPT_SUCCESS(status)) Fail("BCryptDeriveKeyPBKDF2", status);
  return key;
}

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
  if (data.size() > ULONG_MAX) throw std::runtime_error("too many bytes to hash");
  std::array<std::uint8_t, 32> digest{};
  // Three calls, not BCryptHash, which Windows has only from version 10 on.
  BCRYPT_HASH_HANDLE hash = nullptr;
  // No buffer or key is passed, so CNG allocates the hash object itself; when this fails no handle
  // exists and there is nothing to destroy.
  NTSTATUS status = BCryptCreateHash(Sha256Provider(), &hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) Fail("BCryptCreateHash", status);
  // CNG takes the input as non-const but only reads it.
  status = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                          static_cast<ULONG>(data.size()), 0);
  // Each step runs only after the previous one succeeded, so status ends up holding the first
  // failure.
  if (BCRYPT_SUCCESS(status)) status = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  // Destroyed before any throw, so a failed hashing still releases the handle.
  BCryptDestroyHash(hash);
  if (!BCRYPT_SUCCESS(status)) Fail("hashing with SHA-256", status);
  return digest;
}

}  // namespace dedi::service
