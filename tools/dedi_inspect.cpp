// SPDX-License-Identifier: Apache-2.0
// dedi-inspect: lists the keys this machine can reach, with identity and status.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "dedi/ConvertorUnit.h"
#include "dedi/device_registry.h"
#ifdef DEDI_INSPECT_DEMO
#include "dedi/demo_keys.h"
#include "dedi/in_process_hid.h"
#include "dedi/key_firmware.h"
#endif

namespace {

using dedi::ToUtf8;

#ifdef DEDI_INSPECT_DEMO
// Builds an in-process controller over a virtual key bus, with one emulated key firmware plugged
// in for each demo identity, so that --demo lists those keys instead of the machine's.
std::unique_ptr<dedi::HidController> DemoController() {
  auto bus = dedi::VirtualKeyBus::Create();
  for (const dedi::KeyIdentity& identity : dedi::DemoKeyIdentities()) {
    bus->Plug(std::make_shared<dedi::KeyFirmware>(identity));
  }
  return std::make_unique<dedi::InProcessHidController>(bus);
}
#endif

// Gives the core's current error as its description followed by its number in parentheses. The
// status line uses this even on success, so a zero number is printed there too.
std::string ErrorLine(const dedi::TclsHID& core) {
  return ToUtf8(core.Get_ErrDescr()) + " (" + std::to_string(core.LastError()) + ")";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef DEDI_INSPECT_DEMO
  CLI::App app{"Lists the Tarsk HID Dedi keys this machine can reach, with identity and status.\n"
               "Real keys through hidraw, or virtual keys of the emulator daemon named by DEDI_EMULATOR."};
  bool demo = false;
  app.add_flag("--demo", demo, "show the demo keys, in process, instead of the machine's keys");
  CLI11_PARSE(app, argc, argv);
  dedi::TclsHID core(demo ? DemoController() : dedi::make_default_hid_controller());
#else
  CLI::App app{"Lists the Tarsk HID Dedi keys this machine can reach, with identity and status."};
  CLI11_PARSE(app, argc, argv);
  dedi::TclsHID core(dedi::make_default_hid_controller());
#endif
  // The count is only printed. The loop below does not stop after count keys; it stops when a
  // cursor call leaves an error.
  const unsigned count = core.GetDeviceCount();
  std::printf("Keys found: %u\n", count);

  // Enumerate first, then select each key by the serial the cursor showed.
  core.GetFirstDevice();
  // The condition reads LastError right after GetFirstDevice or GetNextDevice, so GetNextDevice
  // must stay the last call in the body. SelectDevice and the status calls before it are also read
  // through LastError.
  for (unsigned index = 0; core.LastError() == 0; ++index) {
    // Read from the cursor and used twice: in the printed line and as the argument to
    // SelectDevice.
    const std::u16string serial = core.Get_CurrDevSerial();
    std::printf("[%u] %s  version %s  serial %s\n", index, ToUtf8(core.Get_CurrDevName()).c_str(),
                ToUtf8(core.Get_CurrDevVer()).c_str(), ToUtf8(serial).c_str());
    core.SelectDevice(serial);
    if (core.LastError() != 0) {
      std::printf("    cannot select: %s\n", ErrorLine(core).c_str());
    } else {
      core.GetDeviceStatus();
      std::printf("    status: %s\n", ErrorLine(core).c_str());
      // The result tests false when the size could not be read; the error line is printed in its
      // place.
      const auto size = core.GetMemorySizeEx();
      std::printf("    memory: %s\n", size ? ToUtf8(*size).c_str() : ErrorLine(core).c_str());
    }
    // Selecting leaves the cursor where it is.
    core.GetNextDevice();
  }
  return 0;
}
