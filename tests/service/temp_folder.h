// SPDX-License-Identifier: Apache-2.0
// A fresh folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace dedi::service::testing {

// Owns one folder under the system temp folder and removes it, with all it holds, when the object
// ends; copying is deleted so no two objects remove the same folder.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Shared by every TempFolder in the process, so two folders made in one test still differ, as
    // in thlweb-<pid>-1-<name> and thlweb-<pid>-2-<name>.
    static int made = 0;
    // Outside a running test there is no current test info, and the name part becomes "suite".
    const std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "suite";
    path_ = std::filesystem::temp_directory_path() /
            ("thlweb-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The folder as the install folder prefix, ending in a separator.
  std::string prefix() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on disk when the call
  // returns; failures are not reported.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace dedi::service::testing
