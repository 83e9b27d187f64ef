// SPDX-License-Identifier: Apache-2.0
#include "keywright/working_config.h"

#include <QDomDocument>
#include <QFileInfo>

#include <span>

#include "dedi/errors.h"
#include "keywright/config_document.h"
#include "keywright/eat_table.h"
#include "keywright/file_io.h"
#include "keywright/tlc_scrambling.h"

namespace keywright {

namespace {

enum class FileType { Xml, Tlc, Other };

FileType TypeOf(const QString& file_name) {
  // The extension is compared in upper case, so "a.xml" and "a.XmL" both count as XML; a name
  // without a suffix is Other.
  const QString extension = QFileInfo(file_name).suffix().toUpper();
  if (extension == QStringLiteral("XML")) return FileType::Xml;
  if (extension == QStringLiteral("TLC")) return FileType::Tlc;
  return FileType::Other;
}

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes) {
  // A view over the array's own storage, valid only while that QByteArray lives and stays
  // unchanged.
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The data block as hex text with every byte zero, at two digits per byte.
std::u16string DataOfZeros() { return std::u16string(2 * kDataBlockSize, u'0'); }

}  // namespace

// Both references are kept, so the error slot and the generator must outlive this object.
WorkingConfig::WorkingConfig(ErrorNumber& last_error, QRandomGenerator& random)
    : last_error_(last_error), random_(random) {
  keywright::ResetConfig(record_);
}

void WorkingConfig::ResetConfig() { keywright::ResetConfig(record_); }

// With RWProtect set (a TLC file opened with the operator password), each getter hides the record
// behind zeros or empty text, and each setter below leaves the record unchanged.
std::u16string WorkingConfig::VID() const { return RWProtect() ? std::u16string(kZeroQuad) : record_.VID; }
std::u16string WorkingConfig::CurrPWD() const { return RWProtect() ? std::u16string() : record_.CurrPWD; }
std::u16string WorkingConfig::AdminPWD() const { return RWProtect() ? std::u16string() : record_.AdminPWD; }
std::u16string WorkingConfig::DevPWD() const { return RWProtect() ? std::u16string() : record_.DevPWD; }
std::u16string WorkingConfig::PID() const { return RWProtect() ? std::u16string(kZeroQuad) : record_.PID; }
std::u16string WorkingConfig::MainKEY() const { return RWProtect() ? std::u16string(kZeroSixteen) : record_.MainKEY; }
std::u16string WorkingConfig::DataHEXStr() const { return RWProtect() ? DataOfZeros() : record_.DataHEXStr; }
std::u16string WorkingConfig::EAT() const { return RWProtect() ? std::u16string() : EatText(record_.EAT); }

void WorkingConfig::SetVID(std::u16string_view value) {
  // Identifiers are cut to kShortDottedLength, and passwords and the main key to
  // kLongDottedLength; the data text is stored uncut.
  if (!RWProtect()) record_.VID = CutText(value, kShortDottedLength);
}
void WorkingConfig::SetCurrPWD(std::u16string_view value) {
  if (!RWProtect()) record_.CurrPWD = CutText(value, kLongDottedLength);
}
void WorkingConfig::SetAdminPWD(std::u16string_view value) {
  if (!RWProtect()) record_.AdminPWD = CutText(value, kLongDottedLength);
}
void WorkingConfig::SetDevPWD(std::u16string_view value) {
  if (!RWProtect()) record_.DevPWD = CutText(value, kLongDottedLength);
}
void WorkingConfig::SetPID(std::u16string_view value) {
  if (!RWProtect()) record_.PID = CutText(value, kShortDottedLength);
}
void WorkingConfig::SetMainKEY(std::u16string_view value) {
  if (!RWProtect()) record_.MainKEY = CutText(value, kLongDottedLength);
}
void WorkingConfig::SetDataHEXStr(std::u16string_view value) {
  if (!RWProtect()) record_.DataHEXStr = value;
}
void WorkingConfig::SetEAT(std::u16string_view text) {
  if (!RWProtect()) StoreEatText(text, record_.EAT);
}

std::int8_t WorkingConfig::OpenConfigFile(const QString& file_name, std::u16string_view password) {
  // Any other extension is refused before anything is read from disk.
  if (TypeOf(file_name) == FileType::Other) return open_status::kRefused;
  const auto bytes = ReadWholeFile(file_name);
  if (!bytes) return open_status::kUnreadable;
  return OpenConfigBytes(file_name, *bytes, password);
}

std::int8_t WorkingConfig::OpenConfigBytes(const QString& file_name, const QByteArray& bytes,
                                           std::u16string_view password) {
  const FileType type = TypeOf(file_name);
  if (type == FileType::Other) return open_status::kRefused;

  // XML files carry no passwords, so they open with supervisor rights.
  std::int8_t status = open_status::kSupervisor;
  QByteArray document_bytes;
  if (type == FileType::Tlc) {
    const auto unscrambled = UnscrambleConfig(BytesOf(bytes));
    // A TLC file whose size or header fails the check is reported as not scrambled.
    if (!unscrambled) return open_status::kNotScrambled;
    const std::u16string given = ReducePassword(password);
    // The supervisor password is tried first, so when both stored passwords are equal the
    // supervisor rights win; an empty given password matches an empty stored one.
    if (given == unscrambled->supervisor_password) {
      loaded_super_pwd_ = unscrambled->supervisor_password;
      loaded_operator_pwd_ = unscrambled->operator_password;
    } else if (given == unscrambled->operator_password) {
      status = open_status::kOperator;
      loaded_super_pwd_.clear();
      // After an operator open only the operator password is kept, so this object no longer holds
      // the supervisor one.
      loaded_operator_pwd_ = unscrambled->operator_password;
    } else {
      status = open_status::kRefused;
      loaded_super_pwd_.clear();
      loaded_operator_pwd_.clear();
    }
    document_bytes = QByteArray(reinterpret_cast<const char*>(unscrambled->document.data()),
                                static_cast<qsizetype>(unscrambled->document.size()));
  } else {
    document_bytes = bytes;
  }

  QDomDocument document;
  // A refused TLC file is still parsed and checked, so a damaged or foreign file reports that
  // instead of a wrong password.
  if (!ParseDocument(document_bytes, document)) return open_status::kUnreadable;
  if (CheckRoot(document, false) != RootCheck::Ok) return open_status::kNotConfiguration;
  // A refusal returns before the record is touched, leaving the previous configuration in place.
  if (status == open_status::kRefused) return status;

  // ReadDocument fills record_ directly rather than through the setters, so the protection
  // switched on here does not block the load itself.
  record_.RWProtect = status == open_status::kOperator;
  ReadDocument(document, record_);
  return status;
}

bool WorkingConfig::SaveConfigFile(const QString& file_name, std::u16string_view supervisor_pwd,
                                   std::u16string_view operator_pwd) {
  // Reset first, so that a successful save leaves kOk in the shared error slot.
  last_error_.Set(dedi::err::kOk);
  // Serialised from record_ itself rather than through the getters, so a protected record is saved
  // with its real values.
  const QByteArray document = SerializeDocument(MakeDocument(record_));
  switch (TypeOf(file_name)) {
    case FileType::Xml:
      if (WriteFileAtomically(file_name, document)) return true;
      last_error_.Set(dedi::err::kConfigFileSave);
      return false;
    case FileType::Tlc: {
      // A new key is drawn on each save, so the same configuration scrambles to different bytes
      // every time.
      const auto key = MakeFileKey(random_);
      const auto scrambled = ScrambleConfig(BytesOf(document), supervisor_pwd, operator_pwd, key);
      const QByteArray bytes(reinterpret_cast<const char*>(scrambled.data()), static_cast<qsizetype>(scrambled.size()));
      if (WriteFileAtomically(file_name, bytes)) return true;
      last_error_.Set(dedi::err::kConfigFileEncrypt);
      return false;
    }
    case FileType::Other:
      break;
  }
  // Reached only for Other, and nothing is written.
  last_error_.Set(dedi::err::kConfigFileType);
  return false;
}

}  // namespace keywright
