// SPDX-License-Identifier: Apache-2.0
#include "program_command.h"

#include <QFileInfo>
#include <QString>

#include <chrono>
#include <csignal>
#include <exception>
#include <ostream>
#include <thread>

#include "console.h"
#include "dedi/ConvertorUnit.h"
#include "dedi/device_registry.h"
#include "exit_codes.h"
#include "keywright/batch_programmer.h"
#include "keywright/error_number.h"
#include "keywright/working_config.h"

namespace keywright::cli {

namespace {

volatile std::sig_atomic_t g_stop_requested = 0;

void RequestStop(int) { g_stop_requested = 1; }

class ConsoleListener final : public BatchListener {
 public:
  ConsoleListener(std::ostream& out, bool farsi) : out_(out), farsi_(farsi) {}

  void KeyStarted(const std::u16string& serial, const std::u16string& version) override {
    out_ << "Key " << dedi::ToUtf8(serial) << " (version " << dedi::ToUtf8(version) << "): programming\n";
  }
  void KeyStep(const std::u16string& serial, std::uint8_t level, std::uint8_t total, const TextPair& text) override {
    out_ << "  [" << dedi::ToUtf8(serial) << "] " << (farsi_ ? "مرحله " : "Level ") << int{level}
              << (farsi_ ? " از " : " of ") << int{total} << ": " << ConsoleText(PickLang(farsi_, text)) << '\n'
              << std::flush;
  }
  void KeyFinished(const KeyResult& result) override {
    out_ << "  [" << dedi::ToUtf8(result.serial) << "] " << (result.ok ? "" : "FAILED: ")
              << ConsoleText(PickLang(farsi_, result.last_text)) << '\n'
              << std::flush;
  }
  void KeySkipped(const std::u16string& serial) override {
    out_ << "Key " << dedi::ToUtf8(serial) << " was programmed earlier in this run; skipped\n" << std::flush;
  }

 private:
  std::ostream& out_;
  bool farsi_;
};

bool IsScrambledFile(const QString& file) { return QFileInfo(file).suffix().toUpper() == QStringLiteral("TLC"); }
bool IsPlainFile(const QString& file) { return QFileInfo(file).suffix().toUpper() == QStringLiteral("XML"); }

std::optional<std::u16string> FilePassword(const ProgramOptions& options, std::ostream& err) {
  if (!options.password.empty()) return dedi::FromUtf8(options.password);
  if (!options.password_file.empty()) {
    const auto line = FirstLineOf(options.password_file);
    if (!line) {
      err << "keywright: cannot read the password file " << options.password_file << '\n';
      return std::nullopt;
    }
    return dedi::FromUtf8(*line);
  }
  const auto typed = PromptPassword("File password: ");
  if (!typed) {
    err << "keywright: no password given (use --password-file, or type it when asked)\n";
    return std::nullopt;
  }
  return dedi::FromUtf8(*typed);
}

const char* OpenFailureReason(std::int8_t status) {
  switch (status) {
    case open_status::kRefused:
      return "the password is neither its supervisor nor its operator password";
    case open_status::kUnreadable:
      return "it cannot be read or is not well-formed XML";
    case open_status::kNotScrambled:
      return "it is not a scrambled configuration file";
    default:
      return "it is not a configuration template (wrong root element or version)";
  }
}

bool WaitForNextPoll(std::chrono::milliseconds interval) {
  constexpr std::chrono::milliseconds kSlice{100};
  for (auto waited = std::chrono::milliseconds{0}; waited < interval && !g_stop_requested; waited += kSlice)
    std::this_thread::sleep_for(kSlice);
  return !g_stop_requested;
}

int PrintSummary(const BatchSummary& summary, bool farsi, std::ostream& out) {
  out << "Summary: " << summary.Succeeded() << " key(s) programmed, " << summary.Failed() << " failed\n";
  for (const auto& result : summary.results) {
    if (result.ok) continue;
    out << "  " << dedi::ToUtf8(result.serial) << ": " << ConsoleText(PickLang(farsi, result.last_text)) << '\n';
  }
  return summary.Failed() > 0 ? kExitKeyFailed : kExitOk;
}

int ProgramChosenKeys(const ProgramOptions& options, BatchProgrammer& batch, std::ostream& out, std::ostream& err) {
  if (options.watch) {
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    out << "Programming every key plugged in, then waiting for more; press Ctrl+C to stop.\n" << std::flush;
    batch.Watch(std::chrono::milliseconds{options.poll_interval_ms}, WaitForNextPoll);
    return kExitOk;
  }
  if (!options.serial.empty()) {
    batch.ProgramKey(dedi::FromUtf8(options.serial));
    return kExitOk;
  }
  const auto serials = batch.PluggedSerials();
  if (serials.empty()) {
    err << "keywright: no key is plugged in\n";
    return kExitNoKey;
  }
  if (serials.size() > 1 && !options.all) {
    err << "keywright: " << serials.size()
              << " keys are plugged in; choose one with --serial (see `keywright list`) or program them all with --all\n";
    return kExitUsage;
  }
  for (const auto& serial : serials) batch.ProgramKey(serial);
  return kExitOk;
}

}  // namespace

CLI::App* AddProgramCommand(CLI::App& app, ProgramOptions& options) {
  CLI::App* command = app.add_subcommand("program", "Program keys from a configuration template file (.TLC or .XML)");
  command->add_option("-f,--file", options.file, "Configuration template: scrambled .TLC or plain .XML")
      ->required()
      ->check(CLI::ExistingFile);
  CLI::Option* password = command->add_option(
      "-p,--password", options.password,
      "Supervisor or operator password of a .TLC file (other users of this computer can see command lines; "
      "--password-file or the prompt keep it private)");
  CLI::Option* password_file =
      command->add_option("--password-file", options.password_file, "Read the .TLC password from this file's first line")
          ->check(CLI::ExistingFile);
  password->excludes(password_file);
  CLI::Option* serial =
      command->add_option("-s,--serial", options.serial, "Program only the key with this serial (see `keywright list`)");
  CLI::Option* all = command->add_flag("-a,--all", options.all, "Program every key plugged in");
  CLI::Option* watch = command->add_flag(
      "-w,--watch", options.watch,
      "Program every key plugged in, then keep waiting and program each key as it is plugged in (Ctrl+C stops)");
  serial->excludes(all);
  serial->excludes(watch);
  command->add_option("--poll-interval", options.poll_interval_ms, "Milliseconds between looks for new keys (--watch)")
      ->check(CLI::Range(100, 60000))
      ->capture_default_str();
  command->add_flag("--farsi", options.farsi, "Show the programming messages in Farsi");
  return command;
}

int RunProgramCommand(const ProgramOptions& options, const KeyAccessFactory& open_key_access, std::ostream& out,
                      std::ostream& err) {
  const QString file = QString::fromStdString(options.file);
  if (!IsScrambledFile(file) && !IsPlainFile(file)) {
    err << "keywright: " << options.file << " is not a configuration template (.TLC or .XML)\n";
    return kExitConfigFile;
  }
  std::u16string password;
  if (IsScrambledFile(file)) {
    const auto given = FilePassword(options, err);
    if (!given) return kExitUsage;
    password = *given;
  }

  try {
    const auto access = open_key_access();
    dedi::TclsHID& core = *access;
    CoreErrorNumber last_error(core);
    WorkingConfig config(last_error);
    const std::int8_t status = config.OpenConfigFile(file, password);
    if (status != open_status::kSupervisor && status != open_status::kOperator) {
      err << "keywright: cannot open " << options.file << ": " << OpenFailureReason(status) << '\n';
      return kExitConfigFile;
    }
    out << "Opened " << options.file
              << (status == open_status::kSupervisor ? " with supervisor rights\n" : " with operator rights\n");

    ConsoleListener listener(out, options.farsi);
    BatchProgrammer batch(core, config.Record(), listener);
    const int chosen = ProgramChosenKeys(options, batch, out, err);
    if (chosen != kExitOk) return chosen;
    return PrintSummary(batch.Summary(), options.farsi, out);
  } catch (const std::exception& e) {
    err << "keywright: no access to the keys: " << e.what() << '\n';
    return kExitNoKey;
  }
}

}  // namespace keywright::cli
