// SPDX-License-Identifier: Apache-2.0
// A new file only its owner and the administrators can read, for a secret
// such as a generated password.
#pragma once

#include <filesystem>
#include <string_view>

namespace dedi::service {

// Creates `path` with `text`. The file must not exist: an existing file (or
// link) is never reused, since it could carry looser permissions. Throws on
// failure, leaving no file behind.
void WriteSecretFile(const std::filesystem::path& path, std::string_view text);

}  // namespace dedi::service
