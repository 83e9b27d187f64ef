// SPDX-License-Identifier: Apache-2.0
// The real emulator daemon for one test: its own folder for the socket, the
// state file and the device lock; started and stopped by the test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "dedi/device_registry.h"
#include "dedi/emulator_backend.h"

namespace dedi::test {

inline constexpr const char16_t* kDemoVid = u"10.20.30.40";
inline constexpr const char16_t* kZeroPassword = u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dedi-emulator-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EmulatorDaemon {
 public:
  // Serves on a Unix socket in `folder` and on a free TCP port of 127.0.0.1.
  EmulatorDaemon(const std::filesystem::path& folder, const std::vector<std::string>& arguments)
      : socket_("unix:" + (folder / "emulator.sock").string()) {
    std::vector<std::string> argv{DEDI_EMULATOR_PROGRAM, "serve", "--listen", socket_, "--listen", "tcp:127.0.0.1:0"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{{"DEDI_EMULATOR", ""}});
    const auto ready = process_->WaitForLine("ready ", std::chrono::seconds(20));
    if (!ready) throw std::runtime_error("the daemon did not start: " + process_->Output());
    tcp_ = ready->substr(ready->find("tcp:"));
  }

  const std::string& unix_address() const { return socket_; }
  const std::string& tcp_address() const { return tcp_; }
  ChildProcess& process() { return *process_; }

  // Runs `dedi-emulator ARGS --address <this daemon>`.
  RunResult Control(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{DEDI_EMULATOR_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back("--address");
    argv.push_back(socket_);
    return RunProgram(argv, {{"DEDI_EMULATOR", ""}});
  }
  // Control that must succeed.
  void MustControl(const std::vector<std::string>& arguments) const {
    const RunResult result = Control(arguments);
    ASSERT_EQ(result.exit_code, 0) << result.output;
  }

  // SIGTERM, as a service manager stops it; the exit status.
  int Stop() {
    process_->Signal(SIGTERM);
    return process_->Wait(std::chrono::seconds(20)).value_or(-1);
  }

 private:
  std::string socket_;
  std::string tcp_;
  std::unique_ptr<ChildProcess> process_;
};

// A registry of this process over the daemon, with its device lock in `folder`.
inline std::unique_ptr<TclsHID> CoreOver(const std::string& address, const std::filesystem::path& folder,
                                         CoreVariant variant = CoreVariant::Library, EmulatorTimeouts timeouts = {}) {
  CoreOptions options;
  options.variant = variant;
  options.lock_directory = folder.string();
  return std::make_unique<TclsHID>(make_emulator_controller(address, timeouts), options);
}

}  // namespace dedi::test
