// SPDX-License-Identifier: Apache-2.0
// dedi-shell-example: reaches a key shared by THLwebService with the network
// client. Lists the service's keys, selects one and reads its data memory.
//
//   echo "$SERVICE_PASSWORD" | dedi-shell-example --server 127.0.0.1:8074 --user bob --vid 10.20.30.40
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <string>

#include "dedi/ConvertorUnit.h"
#include "dedi/shell_client.h"

namespace {

using dedi::FromUtf8;
using dedi::ToUtf8;

// Prints the client's last error and tells whether there was one.
bool Failed(const dedi::ShellClient& shell, const char* what, std::int32_t success = 0) {
  // Most calls report success as error number 0; the caller passes another number where success is
  // reported differently.
  if (shell.ErrNo() == success) return false;
  std::cerr << "dedi-shell-example: " << what << ": error " << shell.ErrNo() << ": " << ToUtf8(shell.ErrDescr())
            << '\n';
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists the keys a THLwebService shares, selects one and reads its data memory.\n"
               "The service password is read from the first line of standard input; the key password\n"
               "from DEDI_PWD (16 dotted decimal bytes), else the factory password (all zero)."};
  std::string server = "127.0.0.1:8074";
  std::string user;
  std::string vid;
  std::string device;
  int start = 0;
  int length = 16;
  app.add_option("--server", server, "the service as HOST:PORT")->capture_default_str();
  app.add_option("--user", user, "user name of the service")->required();
  app.add_option("--vid", vid, "vendor code, four dotted decimal bytes")->required();
  app.add_option("-d,--device", device, "serial of the key to use (default: the first key listed)");
  app.add_option("--start", start, "first address")->capture_default_str()->check(CLI::Range(0, 65535));
  app.add_option("--length", length, "bytes to read")->capture_default_str()->check(CLI::Range(1, 65535));
  CLI11_PARSE(app, argc, argv);

  // The last colon splits host from port, so the host may itself contain colons. A port that is
  // not a number reaches SetPort as 0 through atoi.
  const std::size_t colon = server.rfind(':');
  if (colon == std::string::npos) {
    std::cerr << "dedi-shell-example: --server needs HOST:PORT\n";
    return 2;
  }
  std::string password;
  // Only the first line is read and its newline is dropped; empty input leaves an empty password.
  std::getline(std::cin, password);
  const char* key_password = std::getenv("DEDI_PWD");
  const std::u16string sVID = FromUtf8(vid);
  const std::u16string sPWD = FromUtf8(key_password ? key_password : "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");

  dedi::ShellClient shell;
  shell.SetHost(FromUtf8(server.substr(0, colon)));
  shell.SetPort(std::atoi(server.c_str() + colon + 1));
  shell.init();
  shell.Login(FromUtf8(user), FromUtf8(password));
  if (Failed(shell, "login")) return 1;

  // Listing stops at the first call that leaves a nonzero error number. That is the normal end of
  // the list and is not reported. The first serial listed becomes the device unless -d named one.
  for (shell.GetFirstDevice(); shell.ErrNo() == 0; shell.GetNextDevice()) {
    std::cout << ToUtf8(shell.DeviceSerial()) << "  " << ToUtf8(shell.DeviceName()) << "  "
              << ToUtf8(shell.DeviceVer()) << '\n';
    if (device.empty()) device = ToUtf8(shell.DeviceSerial());
  }
  // An empty device here means -d was not given and the service listed no key.
  if (device.empty()) {
    std::cerr << "dedi-shell-example: the service has no key\n";
    return 1;
  }
  shell.SelectDevice(FromUtf8(device));
  if (Failed(shell, "select", 21)) return 1;  // 21: "Net Client accepted"
  // CLI11 has already range-checked start and length, to 0..65535 and 1..65535.
  const std::u16string data = shell.GetDataBlockStr(sVID, sPWD, start, length);
  if (Failed(shell, "read")) return 1;
  std::cout << ToUtf8(data) << '\n';
  shell.Logout();
  return 0;
}
