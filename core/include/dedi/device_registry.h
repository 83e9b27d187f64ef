// SPDX-License-Identifier: Apache-2.0
// The device access core of one process: the registry of plugged-in keys, the
// enumeration cursor and selection, the error number, and every device
// operation. Each deliverable holds exactly one; tests make as many as they
// like, each over its own HID backend.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dedi/device_lock.h"
#include "dedi/errors.h"
#include "dedi/hid.h"
#include "dedi/key_protocol.h"

namespace dedi {

// The three copies of the core differ in a few rules; one is chosen per process.
enum class CoreVariant {
  Library,  // native library and automation object
  Service,  // sharing service
  Tool,     // administration tool
};

struct CoreOptions {
  CoreVariant variant = CoreVariant::Library;
  std::chrono::milliseconds transaction_timeout{20000};
  std::string lock_name = kDeviceLockName;
  std::string lock_directory;  // empty = the user's runtime folder
};

inline constexpr std::int32_t kNoEntry = -2;
inline constexpr std::uint8_t kSelectionNone = 0;
inline constexpr std::uint8_t kSelectionHidKey = 2;

class TclsHID;

// One exchange context handed to an operation's body inside the frame.
class DeviceFrame {
 public:
  ReportBuffer R{};

  // Scrambles R, sends it with the length of `request_id`, reads the answer
  // `answer_id` into R and unscrambles it. False (error 3) when reading failed.
  bool Exchange(std::uint8_t request_id, std::uint8_t answer_id);
  // Turns the status byte R[1] into the error number; true for success.
  bool TakeStatus();
  void Fail(std::uint8_t error);

  // Clears R and writes the id, command and credentials of a request.
  void BeginRequest(std::uint8_t command_byte);
  void PutCredentials(const std::array<std::uint8_t, 4>& vid, const std::array<std::uint8_t, 16>& pwd);
  void PutAddress(std::uint16_t address);

 private:
  friend class TclsHID;
  DeviceFrame(TclsHID& core, HidDevice& device) : core_(core), device_(device) {}
  TclsHID& core_;
  HidDevice& device_;
};

struct Credentials {
  std::array<std::uint8_t, 4> vid{};
  std::array<std::uint8_t, 16> pwd{};
  static Credentials Parse(std::u16string_view sVID, std::u16string_view sPWD);
};

class TclsHID {
 public:
  explicit TclsHID(std::unique_ptr<HidController> controller, CoreOptions options = {});
  ~TclsHID();
  TclsHID(const TclsHID&) = delete;
  TclsHID& operator=(const TclsHID&) = delete;

  // Registry and selection.
  std::uint16_t GetDeviceCount();
  void GetFirstDevice();
  void GetNextDevice();
  void SelectDevice(std::u16string_view SerialNo);
  std::u16string Get_CurrDevName();
  std::u16string Get_CurrDevVer();
  std::u16string Get_CurrDevSerial();
  std::u16string Get_SelectedDevName();
  std::u16string Get_SelectedDevVer();
  std::u16string Get_SelectedDevSerial();

  // Error number.
  std::uint8_t LastError() const { return last_error_; }
  void SetLastError(unsigned number) { last_error_ = static_cast<std::uint8_t>(number); }
  std::u16string Get_ErrDescr() const;
  std::u16string Get_ErrDescrFA() const;

  // The gate of the library's device exports: false (error 132) when nothing
  // is selected.
  bool RequireSelection();

  // Data memory. A nullopt text result means "leave the caller's value as it was".
  std::uint16_t GetMemorySize();
  std::optional<std::u16string> GetMemorySizeEx();
  void GetDeviceReady();
  std::uint8_t GetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Address);
  void SetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Address, std::uint8_t DataByte);
  std::u16string GetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Index);
  void SetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Index,
                   std::u16string_view DataChar);
  std::optional<std::u16string> GetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD,
                                                std::uint16_t Start, std::uint16_t DataLen);
  void SetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Start,
                       std::uint16_t DataLen, std::u16string_view DataBlockStr, std::u16string_view defChar);
  std::optional<std::u16string> GetDataHexBlock(std::u16string_view sVID, std::u16string_view sPWD,
                                                std::uint16_t Start, std::uint16_t DataLen);
  void SetDataHexBlock(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Start,
                       std::uint16_t DataLen, std::u16string_view DataHEXBlock);

  // Identity, status, cryptography and secret.
  std::u16string GetSerial();
  std::u16string GetBriefSerial();
  std::u16string GetVersion();
  std::u16string GetPid(std::u16string_view sVID, std::u16string_view sPWD);
  void GetDeviceStatus();
  std::optional<std::u16string> GetEncryption(std::u16string_view sVID, std::u16string_view sPWD,
                                              std::u16string_view sPData, std::uint16_t Repetition);
  std::optional<std::u16string> GetDecryption(std::u16string_view sVID, std::u16string_view sPWD,
                                              std::u16string_view sCData, std::uint16_t Repetition);
  void SetSecret(std::u16string_view CurrKey, std::u16string_view NewKey);
  void ClearSecret(std::u16string_view CurrKey);

  // Process-wide state, read-only for callers.
  std::int32_t DeviceCursor() const { return device_cursor_; }
  std::int32_t SelectedIndex() const { return selected_index_; }
  const std::u16string& SelectedSerial() const { return selected_serial_; }
  std::uint8_t SelectionKind() const { return selection_kind_; }
  CoreVariant Variant() const { return options_.variant; }

  // The frame every device exchange runs in: error 8 and the lock wait, then
  // `parse` (error 2 when it returns false), the selection check (error 1)
  // when `check_selection`, then `body`. Faults become error 16; the lock is
  // released on every path after a successful wait.
  enum class SelectionCheck { Serial, None };
  void RunFrame(SelectionCheck check, const std::function<bool()>& parse,
                const std::function<void(DeviceFrame&)>& body);

 private:
  friend class DeviceFrame;

  void ApplyPendingDeviceChange();
  void RebuildDeviceList();
  HidDevice* EntryAt(std::int32_t index) const;
  std::u16string NameOf(std::int32_t index);
  std::u16string VersionOf(std::int32_t index);
  std::u16string DottedSerialOf(std::int32_t index);
  void EnsureDeviceLock();
  ScrambleKey CurrentScrambleKey() const;
  ErrorTextTable TextTable() const;

  std::optional<std::uint8_t> ReadSingleByte(std::u16string_view sVID, std::u16string_view sPWD,
                                             std::uint16_t address);
  std::optional<std::u16string> ReadBlock(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Start,
                                          std::uint16_t DataLen, bool as_hex);
  void WriteBlock(std::u16string_view sVID, std::u16string_view sPWD, std::uint16_t Start, std::uint16_t DataLen,
                  const std::function<bool(std::size_t index, std::uint8_t& byte)>& byte_at);
  std::optional<std::u16string> CipherBlock(std::uint8_t command_byte, std::u16string_view sVID,
                                            std::u16string_view sPWD, std::u16string_view block,
                                            std::uint16_t Repetition);
  void SecretExchange(std::u16string_view CurrKey, std::u16string_view NewKey);

  CoreOptions options_;
  std::unique_ptr<HidController> HidCtrl;
  std::vector<HidDevice*> DevList;
  std::unique_ptr<DeviceLock> DeviceAccessEvent;

  std::int32_t device_cursor_ = kNoEntry;
  std::int32_t selected_index_ = kNoEntry;
  std::u16string selected_serial_;
  std::uint8_t selection_kind_ = kSelectionNone;
  std::uint8_t last_error_ = 0;
};

}  // namespace dedi
