// SPDX-License-Identifier: Apache-2.0
#include "hid_trace.h"

#include <cstdio>
#include <cstdlib>

namespace dedi {
namespace {

// Read on each call, so setting or clearing the variable at run time takes effect at the next
// trace; set but empty counts as off.
bool hid_trace_enabled() {
  const char* value = std::getenv("DEDI_HID_TRACE");
  return value && *value;
}

}  // namespace

void hid_trace(const std::string& text) {
  if (!hid_trace_enabled()) return;
  std::fprintf(stderr, "dedi-hid: %s\n", text.c_str());
  std::fflush(stderr);
}

void hid_trace_check_out(std::uint16_t vendor_id, std::uint16_t product_id, std::size_t found, std::size_t opened) {
  if (!hid_trace_enabled()) return;
  char ids[16];
  std::snprintf(ids, sizeof ids, "%04X:%04X", vendor_id, product_id);
  // With found 3 and opened 1 the line ends "3 device(s), 1 opened, 2 kept open".
  hid_trace(std::string("check-out ") + ids + ": " + std::to_string(found) + " device(s), " + std::to_string(opened) +
            " opened, " + std::to_string(found - opened) + " kept open");
}

}  // namespace dedi
