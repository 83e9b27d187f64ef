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

// Runs a program to its end with `input` on standard input; throws when it fails.
void RunProgram(const std::vector<std::string>& argv, const Environment& environment, const std::string& input,
                const std::filesystem::path& log);

class LiveEmulator {
 public:
  // key_specs as the daemon's --key takes them: "0A1B2C3D" or "0A1B2C3D,product=...".
  LiveEmulator(const std::filesystem::path& folder, const std::vector<std::string>& key_specs);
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
  LiveService(const std::filesystem::path& folder, const std::string& emulator_address,
              const std::vector<ServiceUser>& users, std::chrono::milliseconds session_timeout);
  int port() const { return port_; }
  // Stops the service (SIGTERM), as an administrator would.
  void Stop() { process_.Stop(); }

 private:
  static ChildProcess Start(const std::filesystem::path& folder, const std::string& emulator_address,
                            const std::vector<ServiceUser>& users, std::chrono::milliseconds session_timeout,
                            int port);
  int port_;
  ChildProcess process_;
};

}  // namespace dedi::testing
