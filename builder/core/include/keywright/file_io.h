// SPDX-License-Identifier: Apache-2.0
// Whole-file reads and writes. A write goes to a temporary file beside the
// target and is renamed over it only when complete, so a failed save never
// damages the file that was there.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace keywright {

std::optional<QByteArray> ReadWholeFile(const QString& path);

// At most `limit` bytes from the start of the file; nullopt when it cannot be opened or read.
std::optional<QByteArray> ReadFileStart(const QString& path, qint64 limit);

bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace keywright
