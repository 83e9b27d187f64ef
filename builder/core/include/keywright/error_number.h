// SPDX-License-Identifier: Apache-2.0
// The one error number the tool shares with its device access core: device
// commands and configuration file handling both write it.
#pragma once

#include <cstdint>

#include "dedi/device_registry.h"

namespace keywright {

class ErrorNumber {
 public:
  virtual ~ErrorNumber() = default;
  virtual std::uint8_t Get() const = 0;
  virtual void Set(std::uint8_t number) = 0;
};

// A number of its own, for work without a device access core (fuzzing, tests).
class StandaloneErrorNumber final : public ErrorNumber {
 public:
  std::uint8_t Get() const override { return number_; }
  void Set(std::uint8_t number) override { number_ = number; }

 private:
  std::uint8_t number_ = 0;
};

// The core's LastError.
class CoreErrorNumber final : public ErrorNumber {
 public:
  explicit CoreErrorNumber(dedi::TclsHID& core) : core_(core) {}
  std::uint8_t Get() const override { return core_.LastError(); }
  void Set(std::uint8_t number) override { core_.SetLastError(number); }

 private:
  dedi::TclsHID& core_;
};

}  // namespace keywright
