// SPDX-License-Identifier: Apache-2.0
#include "control_client.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace dedi::emulator {

std::string DefaultSocketPath() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    return std::string(runtime) + "/dedi-emulator.sock";
  }
  const std::string folder = "/tmp/dedi-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  return folder + "/dedi-emulator.sock";
}

EmulatorAddress ControlAddress(const std::string& option) {
  std::string text = option;
  if (text.empty()) {
    const char* env = std::getenv("DEDI_EMULATOR");
    text = env && std::string_view(env).starts_with("unix:") ? env : "unix:" + DefaultSocketPath();
  }
  std::string error;
  const auto address = ParseEmulatorAddress(text, &error);
  if (!address) throw std::invalid_argument(error);
  return *address;
}

nlohmann::json CallDaemon(const EmulatorAddress& address, const nlohmann::json& request) {
  std::string error;
  auto connection = EmulatorConnection::Connect(address, std::chrono::seconds(2), false, &error);
  if (!connection) throw std::runtime_error("no emulator daemon at " + address.ToString() + ": " + error);
  // A key held by a transfer answers after it, which the transfer time-out bounds.
  const auto reply = connection->Call(ControlRequest{request.dump()}, std::chrono::seconds(30));
  if (!reply) throw std::runtime_error("the emulator daemon did not answer: " + connection->close_reason());
  if (const auto* refused = std::get_if<ErrorReply>(&*reply)) {
    throw std::runtime_error("the emulator daemon refused: " + refused->message);
  }
  const auto* answer = std::get_if<ControlReply>(&*reply);
  if (!answer) throw std::runtime_error("the emulator daemon gave an unexpected answer");
  try {
    return nlohmann::json::parse(answer->json);
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error("the emulator daemon's answer is not JSON");
  }
}

}  // namespace dedi::emulator
