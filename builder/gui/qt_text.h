// SPDX-License-Identifier: Apache-2.0
// The tool's texts in Qt form: the text of the language out of a pair, and
// the system's "\r" line breaks as new lines.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "keywright/text_pair.h"

namespace keywright::gui {

inline QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline QString Pick(bool farsi, const TextPair& pair) { return ToQString(PickLang(farsi, pair)); }

inline QString Pick(bool farsi, const char16_t* fa, const char16_t* en) { return ToQString(farsi ? fa : en); }

// Message texts break lines with "\r".
inline QString MessageText(bool farsi, const TextPair& pair) {
  QString text = Pick(farsi, pair);
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

inline std::u16string ToU16(const QString& text) { return text.toStdU16String(); }

}  // namespace keywright::gui
