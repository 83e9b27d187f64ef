// The administration pages: the frame built at start, the page bodies, and
// the 503 page. Every value written into a page is escaped.
#pragma once

#include <optional>
#include <string>

namespace dedi {
class TclsHID;
}

namespace dedi::service {

struct Session;
struct ServiceState;
struct ServerConfig;

inline constexpr const char* kMakerWebsite = "http://www.tarskmelgor.example/";

std::string BuildPageHeader();
std::string BuildPageFooter();

// Texts of the message numbers shown on "/home" and "/cfg"; nullopt for others.
struct PageMessage {
  const char* text;
  const char* colour;
};
std::optional<PageMessage> HomeMessage(const std::string& err);
std::optional<PageMessage> ConfigMessage(const std::string& err);

// `err` is nullopt when the request has no err parameter.
std::string HomeBody(TclsHID& registry, const ServiceState& state, const Session& session,
                     const std::optional<std::string>& err);
std::string PlaceholderBody(const std::string& title);
std::string ConfigBody(const ServerConfig& config, const std::optional<std::string>& err);
std::string TemplateBody();

std::string ErrorPage503(const std::string& server_software, const std::string& local_addr, int port);

}  // namespace dedi::service
