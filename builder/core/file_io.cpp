// SPDX-License-Identifier: Apache-2.0
#include "keywright/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>

namespace keywright {

namespace {

// Writes all bytes, going on after short writes; false on any error.
bool WriteAll(int fd, const char* data, std::size_t size) {
  // A short write moves on past the bytes already written. EINTR retries the call. A return of
  // zero counts as failure, so the loop cannot spin forever.
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The mode a new file gets, or the replaced file's own.
mode_t ModeFor(const std::string& target) {
  struct stat existing {};
  // A replaced file keeps its own permission bits, including setuid, setgid and sticky.
  if (::stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  // umask can only be read by setting it, so it is set to 0 and restored at once; with umask 022 a
  // new file gets 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<QByteArray> ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  // A read error after opening gives nullopt rather than the partial bytes.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

std::optional<QByteArray> ReadFileStart(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // At most limit bytes are read; a shorter file simply returns fewer.
  QByteArray bytes = file.read(limit);
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
  const std::string target = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
  // The temporary file is created next to the target, so the rename stays on one file system and
  // replaces the target in a single step. mkstemp fills in the XXXXXX.
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // The mode is set before the data and the data is synced before the close, so a renamed file is
  // complete. A failed fchmod short-circuits the write.
  const bool written = ::fchmod(fd, ModeFor(target)) == 0 &&
                       WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace keywright
