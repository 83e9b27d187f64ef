// SPDX-License-Identifier: Apache-2.0
// The data permission table of the working configuration: its text form for
// the pages, and the packing of a group into one byte of a configuration
// file. The key receives the table packed differently (dedi::PackEat); each
// side packs and unpacks its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "keywright/token_detail.h"

namespace keywright {

// Size code, reader and writer of groups 1 to 5 joined by ".".
std::u16string EatText(const EATarray& eat);

// The first eighteen dotted values into the six groups; values that are
// missing or not 0..255 become 0.
void StoreEatText(std::u16string_view text, EATarray& eat);

// File byte of group `group` (0..4): bits 0-3 size code, bits 4-5 writer,
// bits 6-7 reader. Values too large for their bits lose the high bits.
std::uint8_t PackFileEatGroup(const EATarray& eat, std::size_t group);
void UnpackFileEatGroup(std::uint8_t packed, EATarray& eat, std::size_t group);

}  // namespace keywright
