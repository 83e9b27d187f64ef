// SPDX-License-Identifier: Apache-2.0
// What the platform HID backends do behind the registry's back (which route
// brings arrivals and removals, what each rebuild opened), told on standard
// error when the environment variable DEDI_HID_TRACE is set, so that people
// and tests can see it without a debugger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dedi {

// One line "dedi-hid: TEXT" on standard error, when tracing is on.
void hid_trace(const std::string& text);

// What one check-out found: how many devices, and how many of them it had
// to open (the others were held open since an earlier one).
void hid_trace_check_out(std::uint16_t vendor_id, std::uint16_t product_id, std::size_t found, std::size_t opened);

}  // namespace dedi
