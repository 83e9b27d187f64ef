// SPDX-License-Identifier: Apache-2.0
#include "dedi/shell_answers.h"

#include <optional>

#include "dedi/ConvertorUnit.h"

namespace dedi {
namespace {

// The quote that opens and closes a text value; inside a value two of them in a row stand for one.
constexpr char16_t kQuote = u'\'';
constexpr std::u16string_view kErrNoKey = u"ErrNo : ";

// Blanks and control characters, as the service's padding may hold either.
bool IsBlank(char16_t c) { return c <= u' '; }

// Strips blanks from both ends only, so an all-blank text comes back empty and inner blanks stay.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Deletes every non-overlapping occurrence of `key`, scanning left to right: "ErrNo : 21" with the
// key "ErrNo : " gives "21".
std::u16string RemoveAll(std::u16string_view text, std::u16string_view key) {
  std::u16string out;
  std::size_t pos = 0;
  for (std::size_t hit = text.find(key); hit != std::u16string_view::npos; hit = text.find(key, pos)) {
    out.append(text.substr(pos, hit - pos));
    pos = hit + key.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Keeps the first quote of each doubled pair and skips the second, so "it''s" becomes "it's" while
// a lone quote is kept.
std::u16string Undouble(std::u16string_view quoted_inner) {
  std::u16string out;
  for (std::size_t i = 0; i < quoted_inner.size(); ++i) {
    out += quoted_inner[i];
    if (quoted_inner[i] == kQuote && i + 1 < quoted_inner.size() && quoted_inner[i + 1] == kQuote) ++i;
  }
  return out;
}

// The value text of an item labelled `key`, trimmed, or nothing when the item
// has another label. The label is what precedes the item's first quote, so a
// quoted value that happens to contain the key is neither matched nor cut.
std::optional<std::u16string> LabelledValue(std::u16string_view item, std::u16string_view key) {
  // An empty key would be found in every label, so it matches no item.
  if (key.empty()) return std::nullopt;
  // Without a quote, substr(0, npos) makes the whole item the label. For " Result : 'a, b'" the
  // label is " Result : ", which leaves "" after the key is removed; "'a, b'" is then appended and
  // trimmed.
  const std::size_t quote = item.find(kQuote);
  const std::u16string_view label = item.substr(0, quote);
  if (label.find(key) == std::u16string_view::npos) return std::nullopt;
  std::u16string value = RemoveAll(label, key);
  if (quote != std::u16string_view::npos) value.append(item.substr(quote));
  return std::u16string(Trim(value));
}

}  // namespace

bool IsWellFormedAnswer(std::u16string_view answer) {
  return !answer.empty() && answer.front() == u'{' && answer.back() == u'}';
}

// A quote seen outside a value opens one; inside a value, a quote followed by another is copied
// with it and the pair stays open, while a lone quote closes it. "{ErrNo : 0,Result : 'a,b'}"
// gives "ErrNo : 0" and "Result : 'a,b'".
std::vector<std::u16string> SplitAnswer(std::u16string_view answer) {
  std::vector<std::u16string> items;
  if (!IsWellFormedAnswer(answer)) return items;
  const std::u16string_view inner = answer.substr(1, answer.size() - 2);
  std::u16string item;
  bool quoted = false;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char16_t c = inner[i];
    if (c == u',' && !quoted) {
      items.push_back(std::move(item));
      item.clear();
      continue;
    }
    item += c;
    if (c != kQuote) continue;
    if (quoted && i + 1 < inner.size() && inner[i + 1] == kQuote) {
      item += inner[++i];  // a doubled quote inside a value
    } else {
      quoted = !quoted;
    }
  }
  // The last item is pushed even when empty, so "{}" gives one empty item and ReadErrorNumber's
  // front() always has an item.
  items.push_back(std::move(item));
  return items;
}

std::int32_t ReadErrorNumber(std::u16string_view answer) {
  if (!IsWellFormedAnswer(answer)) return 11;
  const std::vector<std::u16string> items = SplitAnswer(answer);
  // "{ErrNo : 21, ...}" leaves "21"; a first item without the key, such as "Result : 'x'", does
  // not parse and reads as 4.
  const std::u16string number = RemoveAll(items.front(), kErrNoKey);
  return ParsePlatformInteger(Trim(number)).value_or(4);
}

std::u16string ReadTextField(std::u16string_view answer, std::u16string_view key) {
  std::u16string result;
  // Every matching item overwrites the result, so the last one wins, even when its value is not
  // quoted and resets the result to empty.
  for (const std::u16string& item : SplitAnswer(answer)) {
    const auto value = LabelledValue(item, key);
    if (!value) continue;
    // At least two characters, so a lone "'" is not taken as both the opening and the closing
    // quote.
    const bool quoted = value->size() >= 2 && value->front() == kQuote && value->back() == kQuote;
    result = quoted ? Undouble(std::u16string_view(*value).substr(1, value->size() - 2)) : std::u16string();
  }
  return result;
}

std::int32_t ReadIntegerField(std::u16string_view answer, std::u16string_view key) {
  std::int32_t result = 0;
  for (const std::u16string& item : SplitAnswer(answer)) {
    // A later matching item overrides an earlier one; an unparsable value gives 0.
    if (const auto value = LabelledValue(item, key)) result = ParsePlatformInteger(*value).value_or(0);
  }
  return result;
}

}  // namespace dedi
