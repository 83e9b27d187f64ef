// SPDX-License-Identifier: Apache-2.0
// The tool's working configuration: the record, its accessors (which hide a
// file opened with operator rights), and opening and saving configuration
// files. A save reports its failure in the shared error number.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "keywright/error_number.h"
#include "keywright/token_detail.h"

namespace keywright {

// Results of OpenConfigFile.
namespace open_status {
inline constexpr std::int8_t kSupervisor = 1;         // may be changed and saved
inline constexpr std::int8_t kOperator = 2;           // may only program keys
inline constexpr std::int8_t kRefused = 0;            // wrong password or unsupported extension
inline constexpr std::int8_t kUnreadable = -1;        // cannot be read, or not XML
inline constexpr std::int8_t kNotScrambled = -2;      // not a scrambled configuration file
inline constexpr std::int8_t kNotConfiguration = -3;  // XML without our root or version
}  // namespace open_status

class WorkingConfig {
 public:
  // `random` draws the scrambling key of every ".TLC" file saved.
  explicit WorkingConfig(ErrorNumber& last_error, QRandomGenerator& random = *QRandomGenerator::system());

  void ResetConfig();

  // Read accessors give neutral values, and write accessors do nothing,
  // while the configuration came from a file opened with operator rights.
  std::u16string VID() const;
  std::u16string CurrPWD() const;
  std::u16string AdminPWD() const;
  std::u16string DevPWD() const;
  std::u16string PID() const;
  std::u16string MainKEY() const;
  std::u16string DataHEXStr() const;
  std::u16string EAT() const;
  bool RWProtect() const { return record_.RWProtect; }

  void SetVID(std::u16string_view value);
  void SetCurrPWD(std::u16string_view value);
  void SetAdminPWD(std::u16string_view value);
  void SetDevPWD(std::u16string_view value);
  void SetPID(std::u16string_view value);
  void SetMainKEY(std::u16string_view value);
  void SetDataHEXStr(std::u16string_view value);
  void SetEAT(std::u16string_view text);

  // The file passwords of the last ".TLC" file opened.
  const std::u16string& LoadedSuperPWD() const { return loaded_super_pwd_; }
  const std::u16string& LoadedOperatorPWD() const { return loaded_operator_pwd_; }

  // The record itself, for the programming sequence, which works under
  // operator rights too and changes CurrPWD as it goes.
  TokenDetail& Record() { return record_; }
  const TokenDetail& Record() const { return record_; }

  // One of open_status. Nothing of the record changes unless the status is 1 or 2.
  std::int8_t OpenConfigFile(const QString& file_name, std::u16string_view password);
  // The same for file contents already in memory; `file_name` gives the type.
  std::int8_t OpenConfigBytes(const QString& file_name, const QByteArray& bytes, std::u16string_view password);

  // False with error 72 (type), 73 (".TLC") or 74 (".XML"). The target is
  // replaced only by a complete file.
  bool SaveConfigFile(const QString& file_name, std::u16string_view supervisor_pwd, std::u16string_view operator_pwd);

 private:
  TokenDetail record_;
  std::u16string loaded_super_pwd_;
  std::u16string loaded_operator_pwd_;
  ErrorNumber& last_error_;
  QRandomGenerator& random_;
};

}  // namespace keywright
