// SPDX-License-Identifier: Apache-2.0
// Configuration files come from anywhere: the reader must take any bytes,
// as a ".TLC" or a ".XML" file, without faulting.
#include <cstddef>
#include <cstdint>
#include <string>

#include "keywright/error_number.h"
#include "keywright/working_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the file type and which password is tried.
  const bool scrambled = (data[0] & 1) != 0;
  const std::u16string password = (data[0] & 2) != 0 ? u"operator" : u"supervisor";
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  keywright::StandaloneErrorNumber last_error;
  keywright::WorkingConfig config(last_error);
  const std::int8_t status =
      config.OpenConfigBytes(scrambled ? QStringLiteral("fuzz.tlc") : QStringLiteral("fuzz.xml"), bytes, password);
  if (status > 0) {
    // What the pages read back from whatever was loaded.
    (void)config.EAT();
    (void)config.DataHEXStr();
    (void)config.VID();
  }
  return 0;
}
