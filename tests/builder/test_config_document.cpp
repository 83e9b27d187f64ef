// SPDX-License-Identifier: Apache-2.0
// The XML document: its layout, the root check, and the values read for
// missing or odd elements.
#include <gtest/gtest.h>

#include "config_files.h"
#include "keywright/config_document.h"
#include "keywright/eat_table.h"

namespace keywright {
namespace {

using testing::Xml;

// Tests the configuration XML document in both directions. Writing turns a TokenDetail into a
// fixed root with a version attribute, a CodeSection of elements in a set order, and a
// DataSection; the result is serialized as UTF-8. Reading comes after ParseDocument and a root
// check, and fills a TokenDetail: missing or malformed code elements take defaults, while an
// absent data section or CodeSection leaves the starting values alone. Defaults gives a reset
// record, and Read reads over a chosen starting record, so a test can see which fields were
// overwritten and which were kept.
TokenDetail Defaults() {
  TokenDetail detail;
  ResetConfig(detail);
  return detail;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in void functions; if
// parsing fails, the starting detail is still returned and the caller's checks report the
// difference.
TokenDetail Read(const QByteArray& xml, TokenDetail detail = Defaults()) {
  QDomDocument document;
  EXPECT_TRUE(ParseDocument(xml, document));
  EXPECT_TRUE(ReadDocument(document, detail));
  return detail;
}

TEST(ConfigDocumentTest, WritesElementsInOrderWithFilePackedPermissionBytes) {
  TokenDetail detail = Defaults();
  detail.VID = u"10.20.30.40";
  // Fifteen numbers make five triples, one for each of EAT1 to EAT5; the other code fields keep
  // their reset values.
  StoreEatText(u"5.1.2.4.2.2.4.2.2.4.2.2.4.2.2", detail.EAT);
  const QString xml = QString::fromUtf8(SerializeDocument(MakeDocument(detail)));

  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  QDomDocument document;
  ASSERT_TRUE(ParseDocument(xml.toUtf8(), document));
  const QDomElement root = document.documentElement();
  EXPECT_EQ(root.tagName(), "TARSK_HIDLOCK");
  EXPECT_EQ(root.attribute("Version"), "09.0.0.0");

  // Pairs each CodeSection child's tag with its VALUE in document order, so the single list
  // comparison checks both the order and the values.
  QStringList names;
  for (QDomElement e = root.firstChildElement("CodeSection").firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    names << e.tagName() + "=" + e.attribute("VALUE");
  // By the same layout, (4, 2, 2) packs to 4 + 2*16 + 2*64 = 164 for EAT2 to EAT5.
  EXPECT_EQ(names, QStringList({"VID=10.20.30.40", "CPWD=0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0",
                                "APWD=0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", "DPWD=0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0",
                                "MKEY=0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", "PID=0.0.0.0",
                                // (5, 1, 2): writer in bits 4-5, reader in bits 6-7
                                "EAT1=101", "EAT2=164", "EAT3=164", "EAT4=164", "EAT5=164"}));
  // Two hexadecimal digits for each of the data block's 400 bytes.
  EXPECT_EQ(root.firstChildElement("DataSection").firstChildElement("DATA").attribute("VALUE").size(), 800);
}

TEST(ConfigDocumentTest, WritingReplacesEarlierSectionsAndMendsTheVersion) {
  QDomDocument document;
  // The source already holds a VID, a foreign OLD element, a DataSection and a different version.
  ASSERT_TRUE(ParseDocument(Xml("<VID VALUE=\"1.1.1.1\"/><OLD/>", "<DataSection><DATA VALUE=\"00\"/></DataSection>", "1.0"),
                            document));
  WriteDocument(document, Defaults());
  const QDomElement root = document.documentElement();
  EXPECT_EQ(root.attribute("Version"), "09.0.0.0");
  EXPECT_TRUE(root.firstChildElement("CodeSection").firstChildElement("OLD").isNull());
  EXPECT_EQ(root.firstChildElement("CodeSection").firstChildElement("VID").attribute("VALUE"), "0.0.0.0");
  EXPECT_EQ(root.elementsByTagName("DATA").size(), 1);
}

TEST(ConfigDocumentTest, RootCheckWhenReading) {
  QDomDocument empty;
  EXPECT_EQ(CheckRoot(empty, false), RootCheck::NoRoot);
  QDomDocument other;
  ASSERT_TRUE(ParseDocument("<OTHER Version=\"09.0.0.0\"/>", other));
  EXPECT_EQ(CheckRoot(other, false), RootCheck::NoRoot);
  EXPECT_EQ(CheckRoot(other, true), RootCheck::NoRoot);  // a second root cannot be added
  QDomDocument old;
  ASSERT_TRUE(ParseDocument("<TARSK_HIDLOCK Version=\"08.0.0.0\"/>", old));
  // The right tag with a different version is told apart from a missing root, and ReadDocument
  // refuses such a document outright.
  EXPECT_EQ(CheckRoot(old, false), RootCheck::WrongVersion);
  TokenDetail detail = Defaults();
  EXPECT_FALSE(ReadDocument(old, detail));
}

TEST(ConfigDocumentTest, MissingElementsGiveTheirDefaults) {
  // Non-default starting values, so every expectation below proves the reader overwrote a field
  // rather than left it alone.
  TokenDetail before = Defaults();
  before.VID = u"1.1.1.1";
  before.PID = u"2.2.2.2";
  before.AdminPWD = u"3";
  // The CodeSection exists but holds only an element the reader does not know, so every known
  // field counts as missing.
  const TokenDetail detail = Read(Xml("<UNKNOWN VALUE=\"x\"/>"), before);
  EXPECT_EQ(detail.VID, u"");
  EXPECT_EQ(detail.PID, u"");
  EXPECT_EQ(detail.AdminPWD, u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
  // EAT1 stands for 85, the others for 80: size codes 5 and 0, reader and writer 1.
  EXPECT_EQ(EatText(detail.EAT), u"5.1.1.0.1.1.0.1.1.0.1.1.0.1.1");
  EXPECT_EQ(detail.DataHEXStr, before.DataHEXStr);  // no data section: kept
}

TEST(ConfigDocumentTest, OddValuesOfPresentElements) {
  // Elements come out of order, one has no VALUE, one is too long, and the EAT values are
  // non-numeric, hexadecimal with a $ prefix, or larger than a byte.
  const TokenDetail detail = Read(Xml(
      "<EAT3 VALUE=\"9\"/><PID VALUE=\"4.3.2.1\"/><VID/><EAT1 VALUE=\"many\"/><EAT2 VALUE=\"$A5\"/>"
      "<MKEY VALUE=\"" + std::string(70, '7') + "\"/><EAT4 VALUE=\"300\"/>"));
  EXPECT_EQ(detail.VID, u"");                 // no VALUE attribute
  EXPECT_EQ(detail.PID, u"4.3.2.1");          // any order
  EXPECT_EQ(detail.MainKEY.size(), 63u);      // cut
  // EAT[0], EAT[3], EAT[6] and EAT[9] are the size codes of EAT1 to EAT4, three entries per
  // element.
  EXPECT_EQ(detail.EAT[0], 5);                // not a number: the missing default 85
  EXPECT_EQ(detail.EAT[3], 5);                // $A5: size 5, writer 2, reader 2
  EXPECT_EQ(detail.EAT[4], 2);
  EXPECT_EQ(detail.EAT[6], 9);
  // 300 is 0x12C; its low byte 0x2C masked to the low four bits gives 12.
  EXPECT_EQ(detail.EAT[9], 300 & 0x0F);       // only the byte's bits count
}

TEST(ConfigDocumentTest, DataTextIsTrimmedAndMayBeEmpty) {
  // Whitespace around the digits is trimmed. An empty VALUE gives empty text, but a DATA with no
  // VALUE keeps the starting text, unlike the code elements, where a missing VALUE gives an empty
  // field.
  EXPECT_EQ(Read(Xml("", "<DataSection><DATA VALUE=\" \t4142\n\"/></DataSection>")).DataHEXStr, u"4142");
  EXPECT_EQ(Read(Xml("", "<DataSection><DATA VALUE=\"\"/></DataSection>")).DataHEXStr, u"");
  EXPECT_EQ(Read(Xml("", "<DataSection><DATA/></DataSection>")).DataHEXStr, Defaults().DataHEXStr);
}

TEST(ConfigDocumentTest, MissingCodeSectionKeepsTheCodeFields) {
  TokenDetail before = Defaults();
  before.VID = u"1.1.1.1";
  QDomDocument document;
  // Right root and version but no CodeSection at all: unlike the case of missing elements, the
  // code fields are not reset, and the whole record compares equal.
  ASSERT_TRUE(ParseDocument("<TARSK_HIDLOCK Version=\"09.0.0.0\"/>", document));
  TokenDetail detail = before;
  EXPECT_TRUE(ReadDocument(document, detail));
  EXPECT_EQ(detail, before);
}

TEST(ConfigDocumentTest, ReaderTakesOtherEncodings) {
  const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                      "<TARSK_HIDLOCK Version=\"09.0.0.0\"><CodeSection><VID VALUE=\"9.9.9.9\"/>"
                                      "</CodeSection></TARSK_HIDLOCK>");
  // The bytes are a little-endian byte order mark followed by the string's raw 16-bit units (two
  // bytes per character), so the reader has to honour the declared encoding instead of assuming
  // UTF-8.
  QByteArray utf16("\xFF\xFE", 2);
  utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  EXPECT_EQ(Read(utf16).VID, u"9.9.9.9");
}

}  // namespace
}  // namespace keywright
