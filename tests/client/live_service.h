// SPDX-License-Identifier: Apache-2.0
// The real programs on loopback for end-to-end tests of the network client:
// the emulator daemon with virtual keys, and THLwebService over them with its
// own install folder, database, users, port and session time-out.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dedi::testing {

// A folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// A program started with this process's environment plus `environment`
// (DEDI_EMULATOR removed unless given), its output in `log`; ended with
// SIGTERM when the object goes.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
               const std::filesystem::path& log);
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running();
  // SIGTERM, then waits for the end; returns the exit status.
  int Stop();

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

struct ProgramResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string output;  // standard output and standard error
};

// Runs a program to its end with `input` on standard input.
ProgramResult RunProgram(const std::vector<std::string>& argv, const Environment& environment,
                         const std::string& input, const std::filesystem::path& log);
// The same, throwing when it does not exit with 0.
void RunProgramOrThrow(const std::vector<std::string>& argv, const Environment& environment,
                       const std::string& input, const std::filesystem::path& log);

class LiveEmulator {
 public:
  // key_texts as the daemon's --key takes them: "0A1B2C3D" or "0A1B2C3D,product=...".
  LiveEmulator(const std::filesystem::path& folder, const std::vector<std::string>& key_texts);
  // For DEDI_EMULATOR: "unix:<socket>".
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  ChildProcess process_;
};

struct ServiceUser {
  std::string name;
  std::string password;
};

class LiveService {
 public:
  // `extra_settings`: lines added to its settings file ("TLSCertificate=...\n").
  LiveService(const std::filesystem::path& folder, const std::string& emulator_address,
              const std::vector<ServiceUser>& users, std::chrono::milliseconds session_timeout,
              const std::string& extra_settings = {});
  int port() const { return port_; }
  // Its folder, which is also its XDG_RUNTIME_DIR (where the device lock lives).
  const std::filesystem::path& folder() const { return folder_; }
  // Stops the service (SIGTERM), as an administrator would.
  void Stop() { process_.Stop(); }

 private:
  static ChildProcess Start(const std::filesystem::path& folder, const std::string& emulator_address,
                            const std::vector<ServiceUser>& users, std::chrono::milliseconds session_timeout,
                            const std::string& extra_settings, int port);
  std::filesystem::path folder_;
  int port_;
  ChildProcess process_;
};

// A self-signed certificate for the address 127.0.0.1 (and no name), made
// with the openssl program: cert.pem and key.pem in `folder`, which it returns.
std::filesystem::path MakeCertificate(const std::filesystem::path& folder);

// Stores an AES key in a virtual key as the administration tool does, with
// the factory password; throws when the key refuses.
void StoreAesKey(const std::string& emulator_address, const std::filesystem::path& lock_folder,
                 std::u16string_view dotted_serial, std::u16string_view vendor_code, std::u16string_view dotted_key);

}  // namespace dedi::testing
