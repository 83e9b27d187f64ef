// SPDX-License-Identifier: Apache-2.0
// Virtual keys and a working configuration to program them with.
#pragma once

#include "../core/virtual_keys.h"
#include "dedi/ConvertorUnit.h"
#include "keywright/dotted_text.h"
#include "latin_password.h"
#include "keywright/error_number.h"
#include "keywright/working_config.h"

namespace keywright::testing {

// Adds, to the virtual-key base fixture, a configuration that matches what ExpectProgrammed checks
// on the key.
class ProgrammingTest : public dedi::testing::VirtualKeysTest {
 protected:
  // Product identity, expected on the key as the four numbers 7, 8, 9, 10.
  static constexpr const char16_t* kPid = u"7.8.9.10";
  static constexpr const char16_t* kMainKey = u"0.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15";
  // Fifteen numbers, read as five permission parts of three each.
  static constexpr const char16_t* kEat = u"5.1.2.4.0.0.6.2.1.4.2.2.9.1.1";

  // What a file made by the wizard holds: every field set, current password empty.
  TokenDetail FileConfiguration() {
    TokenDetail detail;
    ResetConfig(detail);
    // WorkingConfig reports its errors into scratch_error_, which lives as long as the fixture.
    WorkingConfig config(scratch_error_);
    config.SetVID(dedi::testing::kVid);
    config.SetCurrPWD(LatinPassword(u""));
    config.SetAdminPWD(dedi::testing::kAdminPwd);
    config.SetDevPWD(dedi::testing::kDevPwd);
    config.SetPID(kPid);
    config.SetMainKEY(kMainKey);
    std::u16string data;
    // 400 hex pairs alternating 3C and A5, so even bytes are 0x3C and odd bytes 0xA5, as checked
    // byte by byte further down.
    for (int i = 0; i < 400; ++i) data += (i % 2 ? u"A5" : u"3C");
    config.SetDataHEXStr(data);
    config.SetEAT(kEat);
    return config.Record();
  }

  // Turns dotted text into the KeyPassword array the key state stores, so the two can be compared
  // directly.
  static dedi::KeyPassword Bytes16(const char16_t* dotted) {
    dedi::KeyPassword bytes{};
    dedi::ParseDottedBytes(dotted, bytes);
    return bytes;
  }

  // The key holds everything the file configuration writes.
  static void ExpectProgrammed(const dedi::KeyFirmware& key, bool with_table) {
    const dedi::KeyState& s = key.state();
    EXPECT_EQ(s.admin_password, Bytes16(dedi::testing::kAdminPwd));
    EXPECT_EQ(s.developer_password, Bytes16(dedi::testing::kDevPwd));
    EXPECT_EQ(s.main_key, Bytes16(kMainKey));
    EXPECT_EQ(s.product_identity, (dedi::ProductIdentity{7, 8, 9, 10}));
    // ASSERT stops at the first wrong byte and reports its index.
    for (std::size_t i = 0; i < s.memory.size(); ++i) ASSERT_EQ(s.memory[i], i % 2 ? 0xA5 : 0x3C) << i;
    if (with_table) {
      // With a table, the first part is kEat's first three numbers (5.1.2) and part 4 is its last
      // three (9.1.1).
      EXPECT_EQ(s.permissions[0], (dedi::PermissionPart{5, 1, 2}));
      EXPECT_EQ(s.permissions[4], (dedi::PermissionPart{9, 1, 1}));
    } else {
      // Without a table the permissions must stay as a factory-state key of the same identity has
      // them.
      EXPECT_EQ(s.permissions, dedi::FactoryState(s.identity).permissions);
    }
  }

  StandaloneErrorNumber scratch_error_;
};

}  // namespace keywright::testing
