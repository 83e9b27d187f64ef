// SPDX-License-Identifier: Apache-2.0
// Helpers for tests that write configuration files into a temporary folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <string>

#include "keywright/file_io.h"

namespace keywright::testing {

// Each object owns a fresh temporary folder that QTemporaryDir removes along with it; names are
// read as Latin-1 and taken relative to that folder.
class TempFolder {
 public:
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // Goes through WriteFileAtomically, so Entries can show any temporary file it leaves behind.
  bool Write(const char* name, const QByteArray& bytes) const { return WriteFileAtomically(Path(name), bytes); }
  // When ReadWholeFile gives nothing, the result is empty bytes, the same as an empty file.
  QByteArray Read(const char* name) const { return ReadWholeFile(Path(name)).value_or(QByteArray()); }
  bool Exists(const char* name) const { return QFile::exists(Path(name)); }
  // Files in the folder, to catch left-over temporary files.
  QStringList Entries() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

 private:
  QTemporaryDir dir_;
};

// The sections are pasted in unescaped, and the data section goes after CodeSection inside the
// TARSK_HIDLOCK root.
inline QByteArray Xml(const std::string& code_section, const std::string& data_section = "",
                      const std::string& version = "09.0.0.0") {
  return QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TARSK_HIDLOCK Version=\"" + version +
                                   "\"><CodeSection>" + code_section + "</CodeSection>" + data_section +
                                   "</TARSK_HIDLOCK>\n");
}

}  // namespace keywright::testing
