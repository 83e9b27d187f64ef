// SPDX-License-Identifier: Apache-2.0
// A registry over in-process virtual keys, each test with its own lock folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dedi/device_registry.h"
#include "dedi/in_process_hid.h"
#include "dedi/key_firmware.h"

namespace dedi::testing {

inline constexpr const char16_t* kVid = u"10.20.30.40";
inline constexpr const char16_t* kZeroPwd = u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";
inline constexpr const char16_t* kAdminPwd = u"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16";
inline constexpr const char16_t* kDevPwd = u"16.15.14.13.12.11.10.9.8.7.6.5.4.3.2.1";
inline constexpr VendorCode kVendorCode{10, 20, 30, 40};

struct KeySpec {
  std::u16string serial = u"0A1B2C3D";
  std::u16string product = u"Tarsk HID Dedi";
  std::uint16_t product_id = kProductIdStandard;
  std::uint16_t release = 0x0902;
  std::uint16_t memory = 400;
};

class VirtualKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lock_dir_ = std::filesystem::temp_directory_path() /
                ("dedi-core-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(lock_dir_);
  }
  void TearDown() override {
    core_.reset();
    std::filesystem::remove_all(lock_dir_);
  }

  std::shared_ptr<KeyFirmware> Plug(const KeySpec& desc = {}) {
    KeyIdentity id;
    id.serial = desc.serial;
    id.product = desc.product;
    id.product_id = desc.product_id;
    id.release_number = desc.release;
    id.memory_size = desc.memory;
    id.vendor_code = kVendorCode;
    auto key = std::make_shared<KeyFirmware>(id);
    bus_->Plug(key);
    return key;
  }

  TclsHID& Core(CoreVariant variant = CoreVariant::Library,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
    core_ = std::make_unique<TclsHID>(std::make_unique<InProcessHidController>(bus_), Options(variant, timeout));
    return *core_;
  }

  CoreOptions Options(CoreVariant variant, std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
    CoreOptions options;
    options.variant = variant;
    options.transaction_timeout = timeout;
    options.lock_directory = lock_dir_.string();
    return options;
  }

  // Plugs one key and selects it.
  TclsHID& SelectedCore(const KeySpec& desc = {}, CoreVariant variant = CoreVariant::Library) {
    Plug(desc);
    TclsHID& core = Core(variant);
    core.SelectDevice(desc.serial);
    EXPECT_EQ(core.LastError(), 0);
    return core;
  }

  std::unique_ptr<DeviceLock> OtherHolder() {
    return create_or_open_device_lock(kDeviceLockName, lock_dir_.string());
  }

  std::shared_ptr<VirtualKeyBus> bus_ = VirtualKeyBus::Create();
  std::unique_ptr<TclsHID> core_;
  std::filesystem::path lock_dir_;
};

}  // namespace dedi::testing
