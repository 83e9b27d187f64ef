// SPDX-License-Identifier: Apache-2.0
// What one client can make the HTTP server spend, and its TLS files. Each
// value is a setting of the service's settings file (name in the comment).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace dedi::service {

struct HttpServerSettings {
  std::size_t max_head_bytes = 8 * 1024;   // MaxHeadBytes: request line and header fields
  std::size_t max_body_bytes = 64 * 1024;  // MaxBodyBytes
  // RequestTimeoutMs: from a request's first byte to its last (slow senders
  // are closed); also bounds the TLS handshake and the write of an answer.
  std::chrono::milliseconds request_timeout{10000};
  std::chrono::milliseconds keep_alive_idle{5000};  // KeepAliveIdleMs: between requests
  // MaxConnections: one more is closed as soon as it is accepted. Also bounds
  // the handlers' queue, since a connection waits for one answer at a time.
  std::size_t max_connections = 1024;
  // MaxConnectionsPerAddress: the most one client address may hold (the
  // loopback counts like any other); one more is closed as soon as it is accepted.
  std::size_t max_connections_per_address = 256;
  unsigned io_threads = 0;  // IoThreads: 0 means one per core
  // HandlerThreads: the threads that run the request handlers, which may wait
  // for a key or a password hash, so the I/O threads never do.
  unsigned handler_threads = 4;
  // TLSCertificate, TLSKey: PEM files; or TLSCertificatePfx, one PFX file
  // with the certificate and its key, opened with TLSCertificatePfxPassword
  // (a secret: never logged). With either the port speaks only TLS.
  std::string tls_certificate;
  std::string tls_key;
  std::string tls_pfx;
  std::string tls_pfx_password;

  bool UsesTls() const { return !tls_certificate.empty() || !tls_key.empty() || !tls_pfx.empty(); }
};

}  // namespace dedi::service
