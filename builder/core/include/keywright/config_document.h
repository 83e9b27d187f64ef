// SPDX-License-Identifier: Apache-2.0
// The XML document of a configuration file: root check, writing the working
// configuration into it and reading it back.
#pragma once

#include <QByteArray>
#include <QDomDocument>

#include "keywright/token_detail.h"

namespace keywright {

inline constexpr const char* kRootElement = "TARSK_HIDLOCK";
inline constexpr const char* kDocumentVersion = "09.0.0.0";

enum class RootCheck {
  Ok,
  NoRoot,        // no document, or no root to be found or made
  WrongVersion,  // reading a root whose Version is not ours
};

// With `create` a missing root is added and a wrong version rewritten.
RootCheck CheckRoot(QDomDocument& document, bool create);

// A new document holding `detail`.
QDomDocument MakeDocument(const TokenDetail& detail);

// Writes `detail` into `document`, replacing its code and data sections.
void WriteDocument(QDomDocument& document, const TokenDetail& detail);

// Reads the document into `detail`; missing elements give their defaults, a
// missing data section keeps DataHEXStr. False (nothing read) when the root
// check fails.
bool ReadDocument(QDomDocument& document, TokenDetail& detail);

// UTF-8 text with an XML declaration.
QByteArray SerializeDocument(const QDomDocument& document);

// False when the bytes are not well-formed XML.
bool ParseDocument(const QByteArray& bytes, QDomDocument& document);

}  // namespace keywright
