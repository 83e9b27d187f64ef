// SPDX-License-Identifier: Apache-2.0
// What the manual mode's buttons do to the selected key at once: Set of the
// password, product and main key pages, write and read of the data page and
// of the data permission page. Each command authenticates with the vendor
// code and current password that the first page stored, and tells the
// administrator the outcome.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "dedi/admin_commands.h"
#include "dedi/device_registry.h"
#include "keywright/password_code_page.h"
#include "keywright/permission_layout.h"
#include "keywright/step_actions.h"
#include "keywright/working_config.h"

namespace keywright {

// AccessLevel of the password page.
enum class PasswordLevel : std::uint8_t { Administrator = 1, Developer = 2 };

class ManualCommands {
 public:
  ManualCommands(dedi::TclsHID& core, WorkingConfig& config, UserDialog& dialog, const PasswordCodePage& code_page)
      : core_(core), config_(config), dialog_(dialog), code_page_(code_page) {}

  // The boxes of the password page. A new administrator password becomes
  // the current one, since the key answers only to it from now on.
  void SetPassword(PasswordLevel level, std::u16string_view box1, std::u16string_view box2);
  // The masked boxes as shown (blanks are dropped).
  void SetProductId(std::u16string_view pid_box);
  void SetMainKey(std::u16string_view key_box);

  // The permission page's text goes into the configuration first, then to the key.
  void WritePermissions(std::u16string_view permission_text);
  // The key's table as the page's boxes; nullopt (after an error box) when it could not be read.
  std::optional<PartChoices> ReadPermissions();

  // The data page's 400 bytes; nothing is shown on success.
  void WriteData(std::u16string_view data_hex);
  std::optional<std::u16string> ReadData();

 private:
  dedi::AdminArguments Arguments() const;
  bool Failed() const { return core_.LastError() != 0; }
  // The fixed text followed by the error's text of the language.
  void ShowError(const TextPair& prefix);

  dedi::TclsHID& core_;
  WorkingConfig& config_;
  UserDialog& dialog_;
  const PasswordCodePage& code_page_;
};

}  // namespace keywright
