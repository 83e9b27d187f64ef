// SPDX-License-Identifier: Apache-2.0
#include "keywright/config_document.h"

#include <QDomElement>
#include <QString>

#include <array>

#include "dedi/ConvertorUnit.h"
#include "keywright/eat_table.h"

namespace keywright {

namespace {

const QString kValue = QStringLiteral("VALUE");
const QString kCodeSection = QStringLiteral("CodeSection");
const QString kDataSection = QStringLiteral("DataSection");
const QString kData = QStringLiteral("DATA");

// Indexed by EAT group and used by both writing and reading, so element names and group order stay
// paired.
constexpr std::array<const char*, kEatGroupsUsed> kEatElements = {"EAT1", "EAT2", "EAT3", "EAT4", "EAT5"};
// Packed bytes a file without the element stands for: (5, 1, 1) for part 1, (0, 1, 1) for the others.
constexpr std::array<std::uint8_t, kEatGroupsUsed> kMissingEat = {85, 80, 80, 80, 80};

QString Q(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

// Reuses the first child with this name, so rewriting a document keeps a single section.
QDomElement FindOrAdd(QDomDocument& document, QDomElement& parent, const QString& name) {
  QDomElement element = parent.firstChildElement(name);
  if (element.isNull()) element = parent.appendChild(document.createElement(name)).toElement();
  return element;
}

// WriteDocument clears a section before refilling it, so no old values remain beside the new ones.
void RemoveChildren(QDomElement& element) {
  while (element.hasChildNodes()) element.removeChild(element.firstChild());
}

void AddValue(QDomDocument& document, QDomElement& parent, const char* name, const QString& value) {
  QDomElement element = document.createElement(QString::fromLatin1(name));
  element.setAttribute(kValue, value);
  parent.appendChild(element);
}

// Value of a child element; `missing` when there is no such element, empty
// when it carries no VALUE.
std::u16string ValueOf(const QDomElement& parent, const char* name, std::u16string_view missing) {
  const QDomElement element = parent.firstChildElement(QString::fromLatin1(name));
  // A missing element falls back to `missing`; a present element without VALUE gives an empty
  // string.
  if (element.isNull()) return std::u16string(missing);
  return element.attribute(kValue).toStdU16String();
}

// A missing element or an unparsable VALUE gives the group's default byte. A parsed number keeps
// only its low 8 bits, for example 0x155 becomes 0x55.
std::uint8_t EatByteOf(const QDomElement& code, std::size_t group) {
  const QDomElement element = code.firstChildElement(QString::fromLatin1(kEatElements[group]));
  if (element.isNull()) return kMissingEat[group];
  const auto number = dedi::ParsePlatformInteger(element.attribute(kValue).toStdU16String());
  return number ? static_cast<std::uint8_t>(*number & 0xFF) : kMissingEat[group];
}

// Blanks and control characters off both ends.
QString TrimControls(const QString& text) {
  // Removes every character whose code is at most the space code from both ends, for example "\r\n
  // AB\t" becomes "AB".
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= u' ') ++first;
  while (last > first && text[last - 1].unicode() <= u' ') --last;
  return text.mid(first, last - first);
}

}  // namespace

// With `create`, an empty document gains the root and a missing or different Version is
// overwritten. Without it, a version mismatch gives WrongVersion. A root with another tag name is
// NoRoot in both cases.
RootCheck CheckRoot(QDomDocument& document, bool create) {
  if (document.isNull()) return RootCheck::NoRoot;
  const QString root_name = QString::fromLatin1(kRootElement);
  QDomElement root = document.documentElement();
  if (root.isNull() && create) root = document.appendChild(document.createElement(root_name)).toElement();
  if (root.isNull() || root.tagName() != root_name) return RootCheck::NoRoot;
  const QString version = QString::fromLatin1(kDocumentVersion);
  if (root.attribute(QStringLiteral("Version")) == version) return RootCheck::Ok;
  if (!create) return RootCheck::WrongVersion;
  root.setAttribute(QStringLiteral("Version"), version);
  return RootCheck::Ok;
}

// The processing instruction is added first, so it comes before the root that WriteDocument
// appends.
QDomDocument MakeDocument(const TokenDetail& detail) {
  QDomDocument document;
  document.appendChild(
      document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  WriteDocument(document, detail);
  return document;
}

// Does nothing if the root check fails. Otherwise the whole content of both sections is replaced,
// and other children of the root are left as they are.
void WriteDocument(QDomDocument& document, const TokenDetail& detail) {
  if (CheckRoot(document, true) != RootCheck::Ok) return;
  QDomElement root = document.documentElement();

  QDomElement code = FindOrAdd(document, root, kCodeSection);
  RemoveChildren(code);
  AddValue(document, code, "VID", Q(detail.VID));
  AddValue(document, code, "CPWD", Q(detail.CurrPWD));
  AddValue(document, code, "APWD", Q(detail.AdminPWD));
  AddValue(document, code, "DPWD", Q(detail.DevPWD));
  AddValue(document, code, "MKEY", Q(detail.MainKEY));
  AddValue(document, code, "PID", Q(detail.PID));
  // One packed byte per EAT group, which EatByteOf and UnpackFileEatGroup reverse on reading.
  for (std::size_t group = 0; group < kEatGroupsUsed; ++group)
    AddValue(document, code, kEatElements[group], QString::number(PackFileEatGroup(detail.EAT, group)));

  QDomElement data = FindOrAdd(document, root, kDataSection);
  RemoveChildren(data);
  AddValue(document, data, "DATA", Q(detail.DataHEXStr));
}

// Without a CodeSection, those fields of `detail` keep their earlier values. Missing password and
// key elements read as kZeroSixteen, missing VID and PID read as empty, and every value is cut to
// its length limit.
bool ReadDocument(QDomDocument& document, TokenDetail& detail) {
  if (CheckRoot(document, false) != RootCheck::Ok) return false;
  const QDomElement root = document.documentElement();

  const QDomElement code = root.firstChildElement(kCodeSection);
  if (!code.isNull()) {
    detail.VID = CutText(ValueOf(code, "VID", u""), kShortDottedLength);
    detail.CurrPWD = CutText(ValueOf(code, "CPWD", kZeroSixteen), kLongDottedLength);
    detail.AdminPWD = CutText(ValueOf(code, "APWD", kZeroSixteen), kLongDottedLength);
    detail.DevPWD = CutText(ValueOf(code, "DPWD", kZeroSixteen), kLongDottedLength);
    detail.MainKEY = CutText(ValueOf(code, "MKEY", kZeroSixteen), kLongDottedLength);
    detail.PID = CutText(ValueOf(code, "PID", u""), kShortDottedLength);
    for (std::size_t group = 0; group < kEatGroupsUsed; ++group)
      UnpackFileEatGroup(EatByteOf(code, group), detail.EAT, group);
  }

  const QDomElement data = root.firstChildElement(kDataSection).firstChildElement(kData);
  // The data string is replaced only when DATA carries VALUE, and is trimmed of blanks and control
  // characters first.
  if (data.hasAttribute(kValue)) detail.DataHEXStr = TrimControls(data.attribute(kValue)).toStdU16String();
  return true;
}

QByteArray SerializeDocument(const QDomDocument& document) { return document.toByteArray(1); }

// Starts from a fresh document, so a failed parse keeps nothing from the previous contents.
bool ParseDocument(const QByteArray& bytes, QDomDocument& document) {
  document = QDomDocument();
  return static_cast<bool>(document.setContent(bytes));
}

}  // namespace keywright
