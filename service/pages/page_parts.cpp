// SPDX-License-Identifier: Apache-2.0
#include "pages/page_parts.h"

namespace dedi::service {

std::optional<PageMessage> PickMessage(std::span<const PageMessage> messages, const std::string& err) {
  // Only a single digit selects a message: with three messages "2" gives the third, while "3",
  // "12", "" or a character below '0' give nullopt.
  if (err.size() != 1 || err[0] < '0' || static_cast<std::size_t>(err[0] - '0') >= messages.size())
    return std::nullopt;
  return messages[static_cast<std::size_t>(err[0] - '0')];
}

Lines& Lines::operator()(int tabs, const std::string& text) {
  // Each line is its tabs, the text and CRLF; returning *this lets calls chain, as lines(1,
  // "a")(2, "b").
  out_.append(static_cast<std::size_t>(tabs), '\t');
  out_ += text;
  out_ += "\r\n";
  return *this;
}

std::string SectionTitle(const std::string& title) {
  // The title is inserted as given, with no escaping here.
  return "<li><b><font face=\"Tahoma\" size=\"2\">" + title + "</font></b></li>";
}

std::string LabelCell(const std::string& label) {
  return "<td width=\"40%\" align=\"right\" bgcolor=\"#CCFFCC\"><font face=\"Verdana\" size=\"2\">" + label +
         "</font></td>";
}

std::string MessageParagraph(const PageMessage& message) {
  // The colour becomes the font's color attribute and the text follows as given.
  return "<p align=\"center\"><b><font face=\"Verdana\" size=\"2\" color=\"" + std::string(message.colour) + "\">" +
         message.text + "</font></b></p>";
}

std::string TableStart(const std::string& id) {
  return "<table id=\"" + id +
         "\" border=\"1\" width=\"90%\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse\">";
}

std::string HeaderRow(std::initializer_list<const char*> titles) {
  std::string row = "<tr bgcolor=\"#CCFFCC\">";
  // One th cell per title, in order, so {"A", "B"} gives two header cells on the green row.
  for (const char* title : titles) row += "<th><font face=\"Verdana\" size=\"2\">" + std::string(title) + "</font></th>";
  return row + "</tr>";
}

std::string Cell(const std::string& html) { return "<td><font face=\"Verdana\" size=\"2\">" + html + "</font></td>"; }

}  // namespace dedi::service
