// SPDX-License-Identifier: Apache-2.0
// The string allocator callers use for texts that cross the library: a
// 4-byte byte count, the UTF-16 units, a terminating zero unit; the pointer
// handed out points at the first unit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "LTarskHIDLock.h"

namespace {

constexpr std::size_t kPrefixSize = sizeof(std::uint32_t);

// Where the allocation behind a string starts.
unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefixSize; }

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* text, unsigned int length) {
  // The prefix counts bytes in 32 bits.
  if (length > std::numeric_limits<std::uint32_t>::max() / sizeof(OLECHAR)) return nullptr;
  const std::uint32_t byte_count = static_cast<std::uint32_t>(length * sizeof(OLECHAR));
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefixSize + byte_count + sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::memcpy(block, &byte_count, kPrefixSize);
  unsigned char* units = block + kPrefixSize;
  if (text) {
    std::memcpy(units, text, byte_count);
  } else {
    std::memset(units, 0, byte_count);
  }
  std::memset(units + byte_count, 0, sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(units);
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  unsigned int length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}

unsigned int SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t byte_count = 0;
  std::memcpy(&byte_count, BlockOf(text), kPrefixSize);
  return static_cast<unsigned int>(byte_count / sizeof(OLECHAR));
}

}  // extern "C"
