// SPDX-License-Identifier: Apache-2.0
// dedi-key: lists Tarsk HID Dedi keys and uses one of them (identity, status,
// data memory, block cipher, secret) through the LTarskHIDLock library, or
// through a sharing service with --server.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "dedi/ConvertorUnit.h"
#include "hidraw_access.h"
#include "key_arguments.h"
#include "key_library.h"
#include "key_service.h"

namespace {

using dedi::FromUtf8;
using dedi::ToUtf8;
using dedi::tools::Credentials;
using dedi::tools::KeyLibrary;
using dedi::tools::KeyService;
using dedi::tools::UsageError;

// Exit code for every KeyFailure, and for info when any of its lines reported an error. The footer
// documents the same codes.
constexpr int kExitKeyError = 1;
// Exit code for UsageError and for any command-line parse error except a request for help.
constexpr int kExitUsage = 2;
// Used as the key password when neither --pwd-file nor a non-empty DEDI_PWD gives one. It is 16
// dotted bytes, so it passes the same CheckDottedBytes test as a password the user supplies.
constexpr const char* kFactoryPassword = "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";

// Library error number that, for local keys only, makes the tool list the hidraw nodes it cannot
// open.
constexpr unsigned kErrorUsbIo = 3;

// A key the user may not open fails as a USB transfer would; say why.
void ExplainInaccessibleKeys() {
  // Called only after a KeyFailure. It prints nothing when every matching node can be opened for
  // reading and writing.
  for (const auto& key : dedi::tools::InaccessibleKeys()) {
    std::cerr << "dedi-key: no permission to read and write " << key.node << " (key " << key.serial
              << "): install the udev rule 70-tarsk-dedi.rules and join the group dedi, or use the key at the "
                 "local seat\n";
  }
}

// The library reported an error for `what`.
struct KeyFailure {
  // `what` names the action that failed and is printed before the library's error number and text.
  std::string what;
  unsigned number;
  std::string text;
};

// Takes the text by value so that the replacement edits a copy. For example, u"Error\rDetail"
// comes out as "Error Detail".
std::string OneLine(std::u16string text) {
  // Some messages carry a second line after a carriage return.
  for (auto& c : text) {
    if (c == u'\r') c = u' ';
  }
  return ToUtf8(text);
}

// Keys is any type with ErrorNumber and ErrorText; main passes both KeyLibrary and KeyService
// through run.
template <class Keys>
std::string ErrorLine(Keys& lib) {
  return "error " + std::to_string(lib.ErrorNumber()) + ": " + OneLine(lib.ErrorText());
}

template <class Keys>
void Check(Keys& lib, const std::string& what) {
  // Zero means success and the function returns normally. Call it right after the library call it
  // is meant to judge.
  if (lib.ErrorNumber() != 0) throw KeyFailure{what, lib.ErrorNumber(), OneLine(lib.ErrorText())};
}

// Filled by the CLI11 options in main. An empty string means the value was not given; vid can also
// come from DEDI_VID and user from DEDI_SERVICE_USER.
struct Settings {
  bool list = false;
  std::string device;
  std::string vid;
  std::string pwd_file;
  std::string server;
  std::string user;
  std::string service_pwd_file;
};

// The sharing service's password: from --service-pwd-file, else
// DEDI_SERVICE_PWD, else asked for (read plainly from a pipe).
std::string ReadServicePassword(const Settings& s) {
  if (!s.service_pwd_file.empty()) {
    // main reads the service password before run reads the key password. With both password files
    // set to "-", the first input line is therefore the service password and the second is the key
    // password.
    if (s.service_pwd_file == "-") return dedi::tools::ReadLine(std::cin, "service password on standard input");
    std::ifstream file(s.service_pwd_file);
    if (!file) throw UsageError("cannot read the password file " + s.service_pwd_file);
    return dedi::tools::ReadLine(file, "service password in " + s.service_pwd_file);
  }
  // An empty DEDI_SERVICE_PWD counts as unset and falls through to the prompt.
  if (const char* env = std::getenv("DEDI_SERVICE_PWD"); env && *env) return env;
  return dedi::tools::ReadSecretLine("service password: ", "service password");
}

Credentials ReadCredentials(const Settings& s) {
  // Checked first, so a missing vendor code fails before any password file is opened or standard
  // input is read.
  if (s.vid.empty()) throw UsageError("this command needs the vendor code: --vid CODE or DEDI_VID");
  std::string pwd = kFactoryPassword;
  if (!s.pwd_file.empty()) {
    if (s.pwd_file == "-") {
      pwd = dedi::tools::ReadLine(std::cin, "password on standard input");
    } else {
      std::ifstream file(s.pwd_file);
      if (!file) throw UsageError("cannot read the password file " + s.pwd_file);
      pwd = dedi::tools::ReadLine(file, "password in " + s.pwd_file);
    }
  } else if (const char* env = std::getenv("DEDI_PWD"); env && *env) {
    pwd = env;
  }
  // Both values are checked for shape and trimmed before conversion, so a malformed value ends
  // with UsageError before it reaches the key.
  return {FromUtf8(dedi::tools::CheckDottedBytes(s.vid, 4, "the vendor code")),
          FromUtf8(dedi::tools::CheckDottedBytes(pwd, 16, "the password"))};
}

template <class Keys>
void ListKeys(Keys& lib) {
  // Enumeration errors are not checked here. An empty list only adds a note on stderr, and with no
  // subcommand the exit code stays 0.
  const auto keys = lib.ListKeys();
  if (keys.empty()) std::cerr << "dedi-key: no key found\n";
  for (const auto& key : keys) {
    std::cout << ToUtf8(key.serial) << "  " << ToUtf8(key.name) << "  " << ToUtf8(key.version) << '\n';
  }
}

// The key named by --device, or the only key plugged in.
template <class Keys>
void SelectKey(Keys& lib, const Settings& s) {
  if (!s.device.empty()) {
    // The serial is passed as typed; the library's error after Select becomes the KeyFailure.
    lib.Select(FromUtf8(s.device));
    Check(lib, "no key with serial " + s.device);
    return;
  }
  // Without --device exactly one key must be listed. Zero keys gives a KeyFailure carrying the
  // error left by enumeration; more than one gives a UsageError with the count, such as "2 keys
  // are plugged in".
  const auto keys = lib.ListKeys();
  if (keys.empty()) {
    throw KeyFailure{"no key found", lib.ErrorNumber(), OneLine(lib.ErrorText())};
  }
  if (keys.size() > 1) {
    throw UsageError(std::to_string(keys.size()) +
                     " keys are plugged in; choose one with --device SERIAL (see --serials)");
  }
  lib.Select(keys.front().serial);
  Check(lib, "selecting " + ToUtf8(keys.front().serial));
}

// Prints one line of `info`; false when the library reported an error.
template <class Keys>
bool InfoLine(Keys& lib, const char* label, const std::u16string& value) {
  // The caller's library call ran while the arguments were evaluated, before this body, so
  // ErrorNumber here describes that call.
  std::cout << label << (lib.ErrorNumber() == 0 ? ToUtf8(value) : ErrorLine(lib)) << '\n';
  return lib.ErrorNumber() == 0;
}

template <class Keys>
int ShowInfo(Keys& lib, const Settings& s) {
  const auto key = lib.Selected();
  std::cout << "serial        " << ToUtf8(key.serial) << '\n'
            << "product       " << ToUtf8(key.name) << '\n'
            << "version       " << ToUtf8(key.version) << '\n';
  // Each later line is written as InfoLine(...) && ok, so the call comes first and an earlier
  // failure never skips a later line.
  bool ok = InfoLine(lib, "brief serial  ", lib.BriefSerial());
  ok = InfoLine(lib, "release       ", lib.Version()) && ok;
  ok = InfoLine(lib, "memory        ", lib.MemorySizeText()) && ok;
  // Ready yields no text. Its error state alone decides whether "yes" or the error line is
  // printed.
  lib.Ready();
  ok = InfoLine(lib, "ready         ", u"yes") && ok;
  // A disabled or blocked key is a state to show, not a failure of `info`.
  lib.Status();
  // The status result only goes to the output and never changes ok.
  std::cout << "status        " << (lib.ErrorNumber() == 0 ? "usable" : ErrorLine(lib)) << '\n';
  // The product id needs credentials. A malformed vendor code or password throws UsageError here
  // and ends info with exit code 2.
  if (!s.vid.empty()) {
    const Credentials c = ReadCredentials(s);
    ok = InfoLine(lib, "product id    ", lib.Pid(c)) && ok;
  }
  return ok ? 0 : kExitKeyError;
}

struct DataRange {
  std::uint16_t start = 0;
  std::uint16_t length = 0;
};

// Each UTF-16 unit must fit in one byte. For example, "café" passes because é is U+00E9, while "€"
// (U+20AC) is rejected.
std::u16string TextToWrite(const std::string& utf8) {
  std::u16string text = FromUtf8(utf8);
  if (text.empty()) throw UsageError("nothing to write: the text is empty");
  for (const char16_t c : text) {
    if (c > 0xFF) throw UsageError("the key stores one byte per character; \"" + utf8 + "\" has characters above U+00FF");
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Lists Tarsk HID Dedi keys and uses one of them through the LTarskHIDLock library:\n"
               "identity and status, data memory, block cipher and secret."};
  app.footer(
      "Keys: real keys through hidraw; a development build of the library also takes the virtual\n"
      "keys of the emulator daemon named by DEDI_EMULATOR (unix:/path or tcp:127.0.0.1:PORT).\n"
      "Credentials: the vendor code from --vid or DEDI_VID; the password (16 dotted decimal\n"
      "bytes) from --pwd-file, else DEDI_PWD, else the factory password (all zero). It is never\n"
      "taken from the command line, where other users could see it.\n"
      "With --server HOST:PORT the keys are those a sharing service THLwebService shares: the tool\n"
      "logs in as --user (or DEDI_SERVICE_USER) with the password from --service-pwd-file, else\n"
      "DEDI_SERVICE_PWD, else asked for; the service has no secret commands. With\n"
      "--server https://HOST:PORT it speaks HTTPS and checks the service's certificate against\n"
      "the system's authorities, or those of the PEM file named by DEDI_CA_FILE.\n"
      "Exit codes: 0 done, 1 the key or the library reported an error (its number and text are\n"
      "printed), 2 a wrong command line or value.");

  Settings s;
  app.add_flag("--serials", s.list, "list the keys: serial, product, version; one per line");
  app.add_option("-d,--device", s.device,
                 "the key to use: its serial in dotted decimal (as --serials shows it) or as hexadecimal digits; "
                 "needed when several keys are plugged in");
  app.add_option("--vid", s.vid, "vendor code, four dotted decimal bytes")->envname("DEDI_VID");
  app.add_option("--pwd-file", s.pwd_file, "read the password from the first line of FILE (\"-\": standard input)");
  auto* server_option =
      app.add_option("--server", s.server, "use the keys of the sharing service at [https://]HOST:PORT instead of local keys");
  app.add_option("--user", s.user, "user name at the sharing service (with --server)")->envname("DEDI_SERVICE_USER");
  app.add_option("--service-pwd-file", s.service_pwd_file,
                 "read the sharing service's password from the first line of FILE (\"-\": standard input; "
                 "before the key password)")
      ->needs(server_option);

  auto* info = app.add_subcommand("info", "show identity and status of the key (and its product id with --vid)");

  DataRange read_range;
  bool read_hex = false;
  auto* read = app.add_subcommand("read", "read data memory; prints it as text, or as hexadecimal digits with --hex");
  read->add_option("START", read_range.start, "first address")->required();
  // Zero-length reads are refused while parsing; START is limited only by the 16-bit field.
  read->add_option("LENGTH", read_range.length, "number of bytes")->required()->check(CLI::Range(1, 65535));
  read->add_flag("--hex", read_hex, "print hexadecimal digits");

  std::uint16_t write_start = 0;
  std::string write_text, write_hex;
  auto* write = app.add_subcommand("write", "write data memory from text (one byte per character) or hexadecimal digits");
  write->add_option("START", write_start, "first address")->required();
  auto* text_option = write->add_option("--text", write_text, "the text to write (characters up to U+00FF)");
  auto* hex_option = write->add_option("--hex", write_hex, "the bytes to write as hexadecimal digit pairs");
  // The two options exclude each other, but neither is required here; run checks that one of them
  // was given.
  text_option->excludes(hex_option);

  std::string block;
  std::uint16_t repeat = 1;
  bool block_hex = false;
  auto* encrypt = app.add_subcommand("encrypt", "encrypt a 16-byte block with the key's AES key");
  auto* decrypt = app.add_subcommand("decrypt", "decrypt a 16-byte block with the key's AES key");
  // Both cipher subcommands bind the same variables. This works because require_subcommand(0, 1)
  // allows at most one subcommand per call.
  for (auto* cipher : {encrypt, decrypt}) {
    cipher->add_option("BLOCK", block, "16 dotted decimal bytes or 32 hexadecimal digits")->required();
    cipher->add_option("--repeat", repeat, "apply the cipher this many times in a row")->check(CLI::Range(1, 65535));
    cipher->add_flag("--hex", block_hex, "print the result as hexadecimal digits");
  }

  auto* set_secret = app.add_subcommand(
      "set-secret", "change the key's 4-byte secret; reads the current and the new secret (dotted decimal), one per "
                    "line, from standard input");
  auto* clear_secret =
      app.add_subcommand("clear-secret", "set the secret back to 0.0.0.0; reads the current secret from standard input");
  // Secret commands are refused together with --server, as the footer says the service has none.
  set_secret->excludes(server_option);
  clear_secret->excludes(server_option);
  // No subcommand at all is allowed and means list the keys.
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests exit with CLI11's own code. Every other parse error prints its
    // message and exits with kExitUsage.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  }

  // The same commands for local keys and for a sharing service's keys.
  const auto run = [&](auto& lib) {
    // With no subcommand the list is printed and run returns 0. --serials together with a
    // subcommand lists first and then carries on.
    if (s.list || app.get_subcommands().empty()) {
      ListKeys(lib);
      if (app.get_subcommands().empty()) return 0;
    }
    SelectKey(lib, s);

    // info returns its own exit code. The other branches fall through to return 0 once their Check
    // passes.
    if (*info) return ShowInfo(lib, s);
    if (*read) {
      const Credentials c = ReadCredentials(s);
      const std::u16string data = read_hex ? lib.ReadHex(c, read_range.start, read_range.length)
                                           : lib.ReadText(c, read_range.start, read_range.length);
      Check(lib, "reading data");
      std::cout << ToUtf8(data) << '\n';
    } else if (*write) {
      const Credentials c = ReadCredentials(s);
      // Checked after the credentials, so a missing vendor code is reported before a missing value
      // to write.
      if (!*text_option && !*hex_option) throw UsageError("write needs --text TEXT or --hex DIGITS");
      if (*text_option) {
        lib.WriteText(c, write_start, TextToWrite(write_text));
      } else {
        // The library receives the digits alone. For example, "0a:ff" becomes "0aff", which
        // WriteHex sends as 2 bytes.
        lib.WriteHex(c, write_start, FromUtf8(dedi::tools::CheckHexBytes(write_hex, "--hex")));
      }
      Check(lib, "writing data");
    } else if (*encrypt || *decrypt) {
      const Credentials c = ReadCredentials(s);
      // CheckBlock returns dotted text for both input forms, so the library always gets dotted
      // input.
      const std::u16string input = FromUtf8(dedi::tools::CheckBlock(block));
      const std::u16string output = *encrypt ? lib.Encrypt(c, input, repeat) : lib.Decrypt(c, input, repeat);
      Check(lib, *encrypt ? "encrypting" : "decrypting");
      // With --hex, the output is converted as 16 bytes through the library's DottedToHex.
      std::cout << ToUtf8(block_hex ? KeyLibrary::DottedToHex(output, 16) : output) << '\n';
    } else if (*set_secret) {
      // Both secrets come from standard input, never from the command line. On a terminal they are
      // not echoed.
      const auto current = dedi::tools::ReadSecretLine("current secret: ", "current secret");
      const auto next = dedi::tools::ReadSecretLine("new secret: ", "new secret");
      lib.SetSecret(FromUtf8(dedi::tools::CheckDottedBytes(current, 4, "the current secret")),
                    FromUtf8(dedi::tools::CheckDottedBytes(next, 4, "the new secret")));
      Check(lib, "setting the secret");
    } else if (*clear_secret) {
      const auto current = dedi::tools::ReadSecretLine("current secret: ", "current secret");
      lib.ClearSecret(FromUtf8(dedi::tools::CheckDottedBytes(current, 4, "the current secret")));
      Check(lib, "clearing the secret");
    }
    return 0;
  };
  try {
    if (!s.server.empty()) {
      const auto address = dedi::tools::ServiceAddress::Parse(s.server);
      // The user name is checked before the password is read, so nobody is prompted for a command
      // that would fail anyway.
      if (s.user.empty()) throw UsageError("--server needs the user name: --user NAME or DEDI_SERVICE_USER");
      KeyService service(address, FromUtf8(s.user), FromUtf8(ReadServicePassword(s)));
      // The service is given its credentials when constructed; Check turns a failed login into a
      // KeyFailure naming the server.
      Check(service, "logging in to " + s.server);
      return run(service);
    }
    KeyLibrary lib;
    return run(lib);
  } catch (const UsageError& e) {
    std::cerr << "dedi-key: " << e.what() << '\n';
    return kExitUsage;
  } catch (const KeyFailure& f) {
    std::cerr << "dedi-key: " << f.what << ": error " << f.number << ": " << f.text << '\n';
    // The hint about hidraw permissions applies only to local keys, so it is skipped with
    // --server.
    if (s.server.empty() && f.number == kErrorUsbIo) ExplainInaccessibleKeys();
    return kExitKeyError;
  }
}
