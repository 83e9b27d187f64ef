// SPDX-License-Identifier: Apache-2.0
#include "aes_block.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace dedi {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

AesBlock RunCipher(const AesBlock& key, const AesBlock& block, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  AesBlock out{};
  int written = 0;
  int final_written = 0;
  // One whole block: no padding, so the output is exactly sixteen bytes.
  if (!context ||
      EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_CipherUpdate(context.get(), out.data(), &written, block.data(), static_cast<int>(block.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), out.data() + written, &final_written) != 1 ||
      written + final_written != static_cast<int>(out.size())) {
    throw std::runtime_error("AES-128 block operation failed in OpenSSL");
  }
  return out;
}

}  // namespace

AesBlock AesEncryptBlock(const AesBlock& key, const AesBlock& block) { return RunCipher(key, block, true); }
AesBlock AesDecryptBlock(const AesBlock& key, const AesBlock& block) { return RunCipher(key, block, false); }

}  // namespace dedi
