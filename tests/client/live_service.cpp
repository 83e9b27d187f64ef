// SPDX-License-Identifier: Apache-2.0
#include "live_service.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "dedi/admin_commands.h"
#include "dedi/device_registry.h"
#include "dedi/emulator_backend.h"
#include "silent_sockets.h"

// The process's own environment, walked by ChildEnvironment to build each child's environment
// strings.
extern char** environ;

namespace dedi::testing {
namespace {

using namespace std::chrono_literals;

// Returns the whole text of a file; used to put a child's log into the message of a thrown error.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The environment strings of a child: ours without the overridden names and
// without DEDI_EMULATOR, then the overrides.
std::vector<std::string> ChildEnvironment(const Environment& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // The name is the text before the first '='; an entry with no '=' counts as all name. Example:
    // PATH=/bin with overrides {XDG_RUNTIME_DIR, /tmp/f} keeps PATH=/bin and appends
    // XDG_RUNTIME_DIR=/tmp/f, while an inherited DEDI_EMULATOR=x is dropped.
    const std::string name = text.substr(0, text.find('='));
    // DEDI_EMULATOR is dropped whatever the overrides hold, so a child sees it only when the
    // overrides add it again at the end.
    bool replaced = name == "DEDI_EMULATOR";
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) entries.push_back(text);
  }
  for (const auto& [key, value] : overrides) entries.push_back(key + "=" + value);
  return entries;
}

// The pointers aim into the strings' own buffers, followed by a closing null as execve wants, so
// `texts` must stay alive and unchanged until the call.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Forks and runs argv with the environment; the child reads `stdin_fd` and
// writes both output streams to `log`.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& environment, int stdin_fd,
            const std::filesystem::path& log) {
  // Everything execve needs is built before fork, so the child does nothing but dup2, execve and
  // _exit.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(environment);
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(env);
  // O_APPEND lets several runs share one log; O_CLOEXEC keeps this descriptor out of the program,
  // while the dup2 copies on 1 and 2 do not carry that flag and stay open across execve.
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log_fd < 0) throw std::runtime_error("cannot open " + log.string());
  const pid_t pid = ::fork();
  // In the child, execve takes argv[0] as a path with no PATH search; exit code 127 means the
  // program could not be started.
  if (pid == 0) {
    ::dup2(stdin_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  ::close(log_fd);
  // The log descriptor is already closed when this throws.
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

void WaitUntil(const std::function<bool()>& ready, ChildProcess& process, const std::string& what,
               const std::filesystem::path& log) {
  // Polls every 20 ms for up to 20 s; the child is checked first, so a program that died is
  // reported at once with its log instead of at the deadline.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!ready()) {
    if (!process.Running()) throw std::runtime_error(what + " ended early: " + ReadAll(log));
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(what + " is not ready: " + ReadAll(log));
    std::this_thread::sleep_for(20ms);
  }
}

// A successful connect means something listens on the port; a refusal comes back as the
// runtime_error Connect throws, and the socket closes as it leaves scope.
bool Accepts(int port) {
  try {
    Socket socket;
    socket.Connect(port);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void SetServicePort(const std::filesystem::path& database, int port) {
  sqlite3* db = nullptr;
  // sqlite3_open can hand back a handle even when it fails, so the handle is closed on this path
  // too.
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + database.string());
  }
  // No WHERE clause, so every row of tbCfg gets the port; the port is an int and goes into the
  // text without quoting.
  const std::string statement = "UPDATE tbCfg SET TCPport = " + std::to_string(port);
  const int result = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr);
  // The database is closed before the result is checked, so a failed statement does not leave it
  // open.
  sqlite3_close(db);
  if (result != SQLITE_OK) throw std::runtime_error("cannot set the port in " + database.string());
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
  // mkdtemp replaces the six X characters in place, hence the writable buffer of `pattern`; the
  // folder is made with mode 0700.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           const std::filesystem::path& log) {
  // Standard input is /dev/null, so a child that reads it gets end of input instead of waiting;
  // the descriptor is closed once the child holds its own copy.
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_ = Spawn(argv, environment, null_fd, log);
  ::close(null_fd);
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  // waitpid with WNOHANG returns 0 while the child lives; any other result, the child reaped into
  // status_ or an error, sets pid_ to -1 so no later call waits on that pid again.
  if (::waitpid(pid_, &status_, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

int ChildProcess::Stop() {
  // The value returned is the raw waitpid status, to be read with WIFEXITED and WEXITSTATUS, not
  // an exit code.
  if (!Running()) return status_;
  ::kill(pid_, SIGTERM);
  // SIGTERM gets 30 s, polled every 10 ms; after that comes SIGKILL and a waitpid that blocks
  // until the child is gone.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (::waitpid(pid_, &status_, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
  return status_;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const Environment& environment,
                         const std::string& input, const std::filesystem::path& log) {
  // The log is opened for appending, so an earlier run's text is removed first and the result
  // holds only this run's output.
  std::filesystem::remove(log);
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the program, except the read end that it gets as
  // descriptor 0.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = Spawn(argv, environment, pipe_fds[0], log);
  ::close(pipe_fds[0]);
  // Input goes in one write; closing the write end afterwards gives the child end of input, and
  // the parent already closed its read end.
  const ssize_t written = ::write(pipe_fds[1], input.data(), input.size());
  ::close(pipe_fds[1]);
  // The child is reaped before the write is checked, so a short write still leaves no child
  // unreaped.
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (written != static_cast<ssize_t>(input.size())) throw std::runtime_error("cannot write to " + argv[0]);
  // A program ended by a signal gives -1; the output is the log's whole text, both streams mixed.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(log)};
}

void RunProgramOrThrow(const std::vector<std::string>& argv, const Environment& environment,
                       const std::string& input, const std::filesystem::path& log) {
  const ProgramResult result = RunProgram(argv, environment, input, log);
  // The message uses argv[1], so argv needs at least two words.
  if (result.exit_code != 0) throw std::runtime_error(argv[0] + " " + argv[1] + " failed: " + result.output);
}

// address_ is declared before process_, so it is already set when the lambda, called at once,
// builds the daemon's command line; each key text becomes one --key option.
LiveEmulator::LiveEmulator(const std::filesystem::path& folder, const std::vector<std::string>& key_texts)
    : address_("unix:" + (folder / "emulator.sock").string()),
      process_(
          [&] {
            std::vector<std::string> argv = {DEDI_EMULATOR_PROGRAM, "serve", "--listen", address_, "--ready-file",
                                             (folder / "emulator.ready").string()};
            for (const std::string& desc : key_texts) {
              argv.push_back("--key");
              argv.push_back(desc);
            }
            return argv;
          }(),
          {{"XDG_RUNTIME_DIR", folder.string()}}, folder / "emulator.log") {
  // The daemon counts as ready once emulator.ready, the file named by --ready-file, exists.
  WaitUntil([&] { return std::filesystem::exists(folder / "emulator.ready"); }, process_, "the emulator daemon",
            folder / "emulator.log");
}

// Member order matters: port_ comes from ClosedPort before process_ is built, because Start writes
// that port into the database; ClosedPort's socket is closed by then, so the port is free for the
// service.
LiveService::LiveService(const std::filesystem::path& folder, const std::string& emulator_address,
                         const std::vector<ServiceUser>& users, std::chrono::milliseconds session_timeout,
                         const std::string& extra_settings)
    : folder_(folder),
      port_(ClosedPort()),
      process_(Start(folder, emulator_address, users, session_timeout, extra_settings, port_)) {
  // The service is ready when its port accepts a connection.
  WaitUntil([&] { return Accepts(port_); }, process_, "THLwebService", folder / "service.log");
}

ChildProcess LiveService::Start(const std::filesystem::path& folder, const std::string& emulator_address,
                                const std::vector<ServiceUser>& users, std::chrono::milliseconds session_timeout,
                                const std::string& extra_settings, int port) {
  const std::filesystem::path install = folder / "install";
  std::filesystem::create_directories(install);
  const std::filesystem::path settings = folder / "THLwebService.conf";
  // Path gets a trailing slash and extra_settings is appended as given, so each of its lines needs
  // its own newline; the temporary stream is flushed and closed at the end of this statement,
  // before create-db runs.
  std::ofstream(settings) << "Path=" << install.string() << "/\nListen=127.0.0.1\nSessionTimeoutMs="
                          << session_timeout.count() << "\n"
                          << extra_settings;
  const Environment environment = {{"THLWEB_SETTINGS", settings.string()},
                                   {"THLWEB_FALLBACK_LOG", (folder / "fallback.txt").string()},
                                   {"XDG_RUNTIME_DIR", folder.string()}};
  // RunProgram removes the log before each run, so administration.log keeps only the last
  // command's output; a failing command's output goes into the thrown message instead.
  const std::filesystem::path log = folder / "administration.log";
  // create-db runs before the users are added and before the port is written into
  // install/dbNetServer.db; each password reaches add-user on standard input, ended by a newline.
  RunProgramOrThrow({THLWEB_PROGRAM, "create-db"}, environment, "", log);
  for (const ServiceUser& user : users) {
    RunProgramOrThrow({THLWEB_PROGRAM, "add-user", user.name}, environment, user.password + "\n", log);
  }
  SetServicePort(install / "dbNetServer.db", port);
  // Only the run command gets DEDI_EMULATOR; ChildEnvironment strips it from the administration
  // commands above.
  Environment with_keys = environment;
  with_keys.emplace_back("DEDI_EMULATOR", emulator_address);
  return ChildProcess({THLWEB_PROGRAM, "run"}, with_keys, folder / "service.log");
}

std::filesystem::path MakeCertificate(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  RunProgramOrThrow({DEDI_OPENSSL_PROGRAM, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-days", "2", "-subj", "/CN=dedi test", "-addext", "subjectAltName=IP:127.0.0.1",
                     "-keyout", (folder / "key.pem").string(), "-out", (folder / "cert.pem").string()},
                    {}, "", folder / "openssl.log");
  return folder;
}

void StoreAesKey(const std::string& emulator_address, const std::filesystem::path& lock_folder,
                 std::u16string_view dotted_serial, std::u16string_view vendor_code, std::u16string_view dotted_key) {
  // A Tool-variant core on the emulator at emulator_address, with its device lock kept in
  // lock_folder.
  CoreOptions options;
  options.variant = CoreVariant::Tool;
  options.lock_directory = lock_folder.string();
  TclsHID core(make_emulator_controller(emulator_address), options);
  core.SelectDevice(dotted_serial);
  AdminArguments arguments;
  arguments.VID = vendor_code;
  arguments.CurrPWD = u"0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";
  arguments.MainKEY = dotted_key;
  // The write runs only if selecting the device worked; LastError is read after both steps, so a
  // failed select or a failed write throws with its number.
  if (core.LastError() == 0) AdminCommands(core).WriteMainKey(arguments);
  if (core.LastError() != 0) {
    throw std::runtime_error("cannot store the AES key: error " + std::to_string(core.LastError()));
  }
}

}  // namespace dedi::testing
