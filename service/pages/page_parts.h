// SPDX-License-Identifier: Apache-2.0
// Building blocks of the administration pages: CR LF lines indented by TABs,
// section titles, label cells and the coloured message lines.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace dedi::service {

inline constexpr const char* kMessageGreen = "#00FF00";
inline constexpr const char* kMessageRed = "#FF0000";

struct PageMessage {
  const char* text;
  const char* colour;
};

// The message of number `err` ("0", "1", ...); nullopt for any other text.
std::optional<PageMessage> PickMessage(std::span<const PageMessage> messages, const std::string& err);

// Appends one line ending in CR LF, indented by `tabs` TABs.
class Lines {
 public:
  Lines& operator()(int tabs, const std::string& text);
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

std::string SectionTitle(const std::string& title);
std::string LabelCell(const std::string& label);
std::string MessageParagraph(const PageMessage& message);

// The tables of the status and users pages: bordered, 90% wide, with an id.
std::string TableStart(const std::string& id);
std::string HeaderRow(std::initializer_list<const char*> titles);
std::string Cell(const std::string& html);

}  // namespace dedi::service
