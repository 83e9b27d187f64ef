// SPDX-License-Identifier: Apache-2.0
// Eight threads call the library at once, the way .NET, Python threads or a
// service's workers do, while the keys are unplugged and plugged again and
// the registry is finalised and started again. Every call is serialised by
// the library; built with ThreadSanitizer or AddressSanitizer this shows the
// races and freed device objects a missing lock leads to.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LTarskHIDLock.h"
#include "emulator_daemon.h"

namespace {

using namespace std::chrono_literals;

constexpr int kThreads = 8;
constexpr int kRounds = 60;          // at least, per thread
constexpr std::size_t kPlugCycles = 12;
const std::string kData = "sixteen bytes!!!";
const std::vector<std::string> kSerials = {"0A1B2C3D", "5E6F7A8B", "1122334455667788"};
// The same serials as the library lists them.
const std::set<std::string> kListedSerials = {"10.27.44.61", "94.111.122.139", "17.34.51.68.85.102.119.136"};

// An ASCII text as a BSTR that frees itself.
class Text {
 public:
  explicit Text(const std::string& ascii) : bstr_(SysAllocStringLen(nullptr, static_cast<unsigned>(ascii.size()))) {
    for (std::size_t i = 0; i < ascii.size(); ++i) bstr_[i] = static_cast<OLECHAR>(ascii[i]);
  }
  ~Text() { SysFreeString(bstr_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  BSTR get() const { return bstr_; }

 private:
  BSTR bstr_;
};

// A result variable: NULL until the library stores into it.
class Result {
 public:
  ~Result() { SysFreeString(bstr_); }
  BSTR* out() { return &bstr_; }
  bool stored() const { return bstr_ != nullptr; }
  std::string ascii() const {
    std::string text;
    for (unsigned i = 0; i < SysStringLen(bstr_); ++i) text += static_cast<char>(bstr_[i]);
    return text;
  }
  void reset() {
    SysFreeString(bstr_);
    bstr_ = nullptr;
  }

 private:
  BSTR bstr_ = nullptr;
};

struct Findings {
  std::atomic<int> reads{0};
  std::atomic<int> wrong_data{0};
  std::atomic<int> unknown_serials{0};
  std::atomic<int> faults{0};  // error 16: a fault escaped an operation
};

// What one application thread does until the keys have come and gone often
// enough: list, select, read and query, mixed.
void Worker(int index, const std::atomic<bool>& done, Findings& findings) {
  const Text vid("10.20.30.40");
  const Text pwd("0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
  for (int round = 0; round < kRounds || !done.load(); ++round) {
    _GetDeviceCount();
    for (_GetFirstDevice(); _Get_ErrNo() == 0; _GetNextDevice()) {
      Result serial;
      _Get_CurrDevSerial(serial.out());
      if (serial.stored() && !kListedSerials.contains(serial.ascii())) findings.unknown_serials.fetch_add(1);
    }
    const Text wanted(kSerials[static_cast<std::size_t>(index + round) % kSerials.size()]);
    _SelectDevice(wanted.get());
    Result data;
    _GetDataBlockStr(data.out(), vid.get(), pwd.get(), 0, static_cast<unsigned>(kData.size()));
    // Stored only on success: then it is what was written.
    if (data.stored()) {
      findings.reads.fetch_add(1);
      if (data.ascii() != kData) findings.wrong_data.fetch_add(1);
    }
    Result text;
    _GetSerial(text.out());
    _GetMemorySize();
    _Get_ErrDescr(text.out());
    if (_Get_ErrNo() == 16) findings.faults.fetch_add(1);
    // One thread ends and restarts the registry now and then, as a component
    // of the program that calls _Finalize would.
    if (index == 0 && round % 25 == 24) {
      _Finalize();
      _Init();
    }
  }
}

TEST(LibraryThreads, EightThreadsWhileKeysComeAndGo) {
  const dedi::test::TempFolder folder;
  const dedi::test::EmulatorDaemon daemon(folder.path(), {"--demo"});
  ASSERT_EQ(::setenv("DEDI_EMULATOR", daemon.unix_address().c_str(), 1), 0);
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1), 0);

  _Init();
  ASSERT_EQ(_GetDeviceCount(), kSerials.size());
  const Text vid("10.20.30.40");
  const Text pwd("0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0");
  const Text data(kData);
  for (const std::string& serial : kSerials) {
    const Text text(serial);
    _SelectDevice(text.get());
    _SetDataBlockStr(vid.get(), pwd.get(), 0, static_cast<unsigned>(kData.size()), data.get(), nullptr);
    ASSERT_EQ(_Get_ErrNo(), 0u) << serial;
  }

  Findings findings;
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(Worker, i, std::cref(done), std::ref(findings));
  // Meanwhile keys leave and come back; they keep what was written.
  for (std::size_t i = 0; i < kPlugCycles; ++i) {
    const std::string& serial = kSerials[i % kSerials.size()];
    daemon.MustControl({"unplug", serial});
    std::this_thread::sleep_for(20ms);
    daemon.MustControl({"plug", serial});
  }
  done = true;
  for (std::thread& thread : threads) thread.join();

  EXPECT_GT(findings.reads.load(), 0) << "no read succeeded: the test proves nothing";
  EXPECT_EQ(findings.wrong_data.load(), 0);
  EXPECT_EQ(findings.unknown_serials.load(), 0);
  EXPECT_EQ(findings.faults.load(), 0);
  // Afterwards the library works as before with every key back.
  EXPECT_EQ(_GetDeviceCount(), kSerials.size());
  _Finalize();
}

}  // namespace
