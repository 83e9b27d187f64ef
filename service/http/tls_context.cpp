// SPDX-License-Identifier: Apache-2.0
#include "http/tls_context.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dedi::service {
namespace {

namespace asio = boost::asio;

// Deleters that let unique_ptr release each OpenSSL object with its own free function.
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct Pkcs12Free {
  void operator()(PKCS12* pfx) const { PKCS12_free(pfx); }
};
using Certificate = std::unique_ptr<X509, X509Free>;
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyFree>;

// What the service presents: its certificate, the key, the authorities'
// certificates between it and a root.
struct Identity {
  // Owned here until Use installs it; the certificates in `chain` are handed over to the context
  // one by one.
  Certificate certificate;
  PrivateKey key;
  std::vector<Certificate> chain;
};

// OpenSSL's reason for the last failure, and the queue emptied.
std::string LastSslError() {
  // Takes the newest error in the queue and clears the rest, so a later message never reports an
  // older failure.
  const unsigned long error = ERR_peek_last_error();
  ERR_clear_error();
  const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
  return reason ? reason : "unknown error";
}

// `file` is UTF-8 text (a narrow path would be read in the ANSI code page on Windows).
std::vector<unsigned char> ReadFile(const std::string& file, const char* setting) {
  // Builds the path from UTF-8 so that non-ASCII file names open the same on every platform.
  std::ifstream in(std::filesystem::path(std::u8string(file.begin(), file.end())), std::ios::binary);
  if (!in) throw std::runtime_error(std::string(setting) + ": cannot read " + file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<BIO, BioFree> MemoryBio(const std::vector<unsigned char>& bytes) {
  // The BIO reads `bytes` in place without owning them, so the vector must outlive it.
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// A key file is never asked for a passphrase (a service has no one to ask).
int NoPassphrase(char*, int, int, void*) { return 0; }

// The first certificate in the file is the service's own, and any later ones become the chain.
Identity FromPem(const std::string& certificate_file, const std::string& key_file) {
  Identity identity;
  const auto certificates = ReadFile(certificate_file, "TLSCertificate");
  auto bio = MemoryBio(certificates);
  identity.certificate.reset(PEM_read_bio_X509_AUX(bio.get(), nullptr, NoPassphrase, nullptr));
  if (!identity.certificate)
    throw std::runtime_error("TLSCertificate: " + certificate_file + " holds no PEM certificate (" + LastSslError() + ")");
  while (X509* next = PEM_read_bio_X509(bio.get(), nullptr, NoPassphrase, nullptr)) identity.chain.emplace_back(next);
  // The read loop ends on an error for the end of the data, which would otherwise linger in the
  // queue.
  ERR_clear_error();  // the end of the file

  const auto keys = ReadFile(key_file, "TLSKey");
  bio = MemoryBio(keys);
  identity.key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
  if (!identity.key) {
    ERR_clear_error();
    // The decryption fails because NoPassphrase gives no passphrase, so the file's text is
    // searched for the encrypted marker to give a clearer message.
    const std::string_view text(reinterpret_cast<const char*>(keys.data()), keys.size());
    if (text.find("ENCRYPTED") != std::string_view::npos)
      throw std::runtime_error("TLSKey: the private key in " + key_file +
                               " is encrypted; the service needs it unencrypted, or a PFX file"
                               " with TLSCertificatePfxPassword");
    throw std::runtime_error("TLSKey: " + key_file + " holds no PEM private key");
  }
  return identity;
}

Identity FromPfx(const std::string& file, const std::string& password) {
  const auto bytes = ReadFile(file, "TLSCertificatePfx");
  const unsigned char* cursor = bytes.data();
  std::unique_ptr<PKCS12, Pkcs12Free> pfx(d2i_PKCS12(nullptr, &cursor, static_cast<long>(bytes.size())));
  if (!pfx) throw std::runtime_error("TLSCertificatePfx: " + file + " is not a PFX (PKCS #12) file");
  // A MAC is checked only when present. An empty setting also accepts a MAC that was made with no
  // password at all.
  if (PKCS12_mac_present(pfx.get()) && !PKCS12_verify_mac(pfx.get(), password.c_str(), -1) &&
      !(password.empty() && PKCS12_verify_mac(pfx.get(), nullptr, 0))) {
    ERR_clear_error();
    throw std::runtime_error("TLSCertificatePfxPassword is not the password of " + file);
  }
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* authorities = nullptr;
  // Fills the key, the certificate and the other certificates. `authorities` may be left null;
  // OpenSSL's stack functions then treat it as empty.
  if (!PKCS12_parse(pfx.get(), password.c_str(), &key, &certificate, &authorities))
    throw std::runtime_error("TLSCertificatePfx: cannot read " + file + " (" + LastSslError() +
                             "); export it again with the encryption TripleDES-SHA1 or AES256-SHA256");
  Identity identity;
  identity.key.reset(key);
  identity.certificate.reset(certificate);
  // Each certificate's ownership moves into `chain`; sk_X509_free frees only the stack itself.
  for (int i = 0; i < sk_X509_num(authorities); ++i) identity.chain.emplace_back(sk_X509_value(authorities, i));
  sk_X509_free(authorities);
  if (!identity.key)
    throw std::runtime_error("TLSCertificatePfx: " + file +
                             " holds no private key; export the certificate with its private key");
  // PKCS12_parse returns only the certificate that belongs to the key.
  if (!identity.certificate)
    throw std::runtime_error("TLSCertificatePfx: the private key in " + file + " belongs to none of its certificates");
  return identity;
}

void Use(asio::ssl::context& context, Identity identity, const std::string& source) {
  SSL_CTX* native = context.native_handle();
  // Checks that the key belongs to the certificate before installing, so a mismatch is reported
  // under `source` rather than failing at a handshake.
  if (X509_check_private_key(identity.certificate.get(), identity.key.get()) != 1) {
    ERR_clear_error();
    throw std::runtime_error(source + ": the private key does not belong to the certificate");
  }
  // The context takes references of its own, so the Identity may still free its copies when it
  // goes out of scope.
  if (SSL_CTX_use_certificate(native, identity.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(native, identity.key.get()) != 1)
    throw std::runtime_error(source + ": the certificate cannot be used (" + LastSslError() + ")");
  // On success add0 takes ownership, hence the release. A certificate the context refuses stays in
  // the unique_ptr and is freed.
  for (auto& authority : identity.chain)
    if (SSL_CTX_add0_chain_cert(native, authority.get()) == 1) authority.release();
}

}  // namespace

// Builds the server context once, at Start. A PFX file is used whenever one is set, even if PEM
// files are set too. Every failure throws std::runtime_error naming the setting.
std::unique_ptr<asio::ssl::context> MakeTlsContext(const HttpServerSettings& settings) {
  auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                       asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
  // Sets TLS 1.2 as the lowest version directly, besides the option flags above.
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
  if (!settings.tls_pfx.empty())
    Use(*context, FromPfx(settings.tls_pfx, settings.tls_pfx_password), "TLSCertificatePfx " + settings.tls_pfx);
  else
    Use(*context, FromPem(settings.tls_certificate, settings.tls_key),
        "TLSCertificate " + settings.tls_certificate + " with TLSKey " + settings.tls_key);
  return context;
}

}  // namespace dedi::service
