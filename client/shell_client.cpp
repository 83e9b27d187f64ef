// SPDX-License-Identifier: Apache-2.0
#include "dedi/shell_client.h"

#include <cctype>
#include <cstdlib>
#include <exception>
#include <optional>

#include "cookie_jar.h"
#include "dedi/ConvertorUnit.h"
#include "dedi/errors.h"
#include "dedi/shell_answers.h"

namespace dedi {
namespace {

// What Send returns when there is no transport, the exchange fails or the status is not 2xx;
// ReadErrorNumber reads it as 30.
constexpr std::u16string_view kUnreachableAnswer = u"{ErrNo : 30}";
// What a command whose arguments the service would misread answers: error 2,
// as for any argument that cannot be used.
constexpr std::u16string_view kUnusableArgumentsAnswer = u"{ErrNo : 2}";
constexpr std::u16string_view kResultKey = u"Result : ";

// Added by Send to every request, together with kUserAgent.
constexpr const char* kAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// Answers come in ISO-8859-1: one character per byte.
std::u16string FromLatin1(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  // Casting through unsigned char maps each byte to the code unit of the same value, so byte 0xE9
  // becomes U+00E9 and is not sign-extended.
  for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

// Widens each char to one code unit, so it is only right for ASCII text such as the output of
// std::to_string.
std::u16string Ascii(std::string_view text) { return {text.begin(), text.end()}; }

// "https://name" asks for HTTPS; "http://name" and a bare name for HTTP.
HttpEndpoint EndpointOf(std::string host, std::int32_t port) {
  const auto starts_with_no_case = [&host](std::string_view scheme) {
    if (host.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(host[i])) != scheme[i]) return false;
    return true;
  };
  HttpEndpoint endpoint;
  endpoint.port = port;
  if (starts_with_no_case("https://")) {
    endpoint.secure = true;
    host.erase(0, 8);
  } else if (starts_with_no_case("http://")) {
    host.erase(0, 7);
  }
  endpoint.host = std::move(host);
  return endpoint;
}

// An explicit path wins, then DEDI_CA_FILE, then empty for the system's store; it is resolved
// once, at construction.
std::string CaFileOrEnvironment(std::string ca_file) {
  if (!ca_file.empty()) return ca_file;
  const char* named = std::getenv("DEDI_CA_FILE");
  return named ? named : "";
}

// Keeps the low 16 bits: 65552 becomes 16 and -1 becomes 65535.
std::uint16_t Low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

// A conversion that fails leaves a fresh result variable empty.
template <typename Conversion>
std::u16string Converted(Conversion&& convert) {
  // An empty optional and any std::exception both give an empty text; other exception types
  // propagate.
  try {
    return convert().value_or(std::u16string());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// No transport is created here; until init() every request answers 30 without touching the
// network.
ShellClient::ShellClient(const HttpTimeouts& timeouts, std::string ca_file)
    : timeouts_(timeouts), ca_file_(CaFileOrEnvironment(std::move(ca_file))), cookies_(std::make_unique<CookieJar>()) {}

ShellClient::~ShellClient() = default;

// ---- settings and session -------------------------------------------------

void ShellClient::init() {
  std::lock_guard guard(mutex_);
  last_error_ = 0;
  // The transport is created once, so repeated init() calls keep the open connection, and settings
  // made before init() are not overwritten.
  if (!transport_) transport_ = CreateHttpTransport(timeouts_, ca_file_);
  if (port_.empty()) port_ = u"8074";
  if (host_.empty()) host_ = u"127.0.0.1";
}

std::u16string ShellClient::Host() const {
  std::lock_guard guard(mutex_);
  return host_;
}

void ShellClient::SetHost(std::u16string_view value) {
  std::lock_guard guard(mutex_);
  host_ = value;
}

std::int32_t ShellClient::Port() const {
  std::lock_guard guard(mutex_);
  // 0 when the port text is empty or does not parse.
  return ParsePlatformInteger(port_).value_or(0);
}

void ShellClient::SetPort(std::int32_t value) {
  std::lock_guard guard(mutex_);
  // Stored as decimal text without a range check; a port outside 1 to 65535 makes the transport
  // fail, which reads as 30.
  port_ = Ascii(std::to_string(value));
}

void ShellClient::SetPSK(std::u16string_view value) {
  std::lock_guard guard(mutex_);
  psk_ = value;
}

void ShellClient::Login(std::u16string_view Username, std::u16string_view Password) {
  std::lock_guard guard(mutex_);
  const FormField fields[] = {{"action", u"login2"}, {"usr", Username}, {"pwd", Password}};
  HttpRequest request{"POST", "/act", {{"Content-Type", "application/x-www-form-urlencoded"}}, FormBody(fields)};
  // A failed exchange reads as 30; otherwise the error number is the one the service answered.
  last_error_ = ReadErrorNumber(Send(std::move(request)));
}

void ShellClient::Logout() {
  std::lock_guard guard(mutex_);
  last_error_ = ReadErrorNumber(Send({"GET", "/act?action=logout2", {}, {}}));
}

// ---- the exchange ---------------------------------------------------------

std::u16string ShellClient::Send(HttpRequest request) {
  // Callers hold mutex_ while this runs, so the transport and the cookie jar see one call at a
  // time.
  if (!transport_) return std::u16string(kUnreachableAnswer);
  // Host and port are read on each request, so SetHost and SetPort take effect on the next call;
  // an unparsable port becomes 0 and fails as 30.
  const HttpEndpoint endpoint = EndpointOf(ToUtf8(host_), ParsePlatformInteger(port_).value_or(0));
  request.headers.push_back({"Accept", kAccept});
  request.headers.push_back({"User-Agent", kUserAgent});
  // A session got over HTTPS never travels over plain HTTP.
  const std::string cookie_site = (endpoint.secure ? "https://" : "") + endpoint.host;
  if (std::string cookie = cookies_->HeaderFor(cookie_site); !cookie.empty())
    request.headers.push_back({"Cookie", cookie});
  const std::optional<HttpResponse> response = transport_->Send(endpoint, request);
  if (!response) return std::u16string(kUnreachableAnswer);
  // Cookies are stored before the status check, so a cookie set on an error answer is still kept.
  for (const std::string& set_cookie : response->set_cookies) cookies_->Store(cookie_site, set_cookie);
  // Any status outside 200 to 299, including an unfollowed redirect, reads as 30.
  if (response->status < 200 || response->status > 299) return std::u16string(kUnreachableAnswer);
  return FromLatin1(response->body);
}

// Runs under the caller's lock. A command CommandText rejects answers 2 without a request, and
// last_error_ is always set from the answer.
std::u16string ShellClient::DeviceCommand(std::u16string_view name, std::initializer_list<CommandArgument> arguments) {
  const std::optional<std::u16string> command = CommandText(name, arguments);
  const std::u16string answer =
      command ? Send({"GET", CommandPath(*command), {}, {}}) : std::u16string(kUnusableArgumentsAnswer);
  last_error_ = ReadErrorNumber(answer);
  return answer;
}

std::u16string ShellClient::ResultOnlyCommand(std::u16string_view name) {
  std::lock_guard guard(mutex_);
  // Takes its own lock and never writes last_error_, so a failed exchange only shows as an empty
  // result.
  return ReadTextField(Send({"GET", CommandPath(*CommandText(name, {})), {}, {}}), kResultKey);
}

// Reads last_error_, so it must run after DeviceCommand has set it; any error clears all three
// fields.
void ShellClient::CacheDeviceIdentity(std::u16string_view answer) {
  const bool found = last_error_ == 0;
  device_serial_ = found ? ReadTextField(answer, u"DeviceSerial : ") : std::u16string();
  device_name_ = found ? ReadTextField(answer, u"DeviceName : ") : std::u16string();
  device_version_ = found ? ReadTextField(answer, u"DeviceVer : ") : std::u16string();
}

// ---- device members -------------------------------------------------------

void ShellClient::GetFirstDevice() {
  std::lock_guard guard(mutex_);
  // The lock is held across the command and the cache update, so another call cannot change
  // last_error_ in between.
  CacheDeviceIdentity(DeviceCommand(u"GetFirstDevice"));
}

void ShellClient::GetNextDevice() {
  std::lock_guard guard(mutex_);
  CacheDeviceIdentity(DeviceCommand(u"GetNextDevice"));
}

std::int32_t ShellClient::GetDeviceCount() {
  std::lock_guard guard(mutex_);
  // Also 0 when the command failed; only ErrNo() tells a failure from an empty list.
  return ReadIntegerField(DeviceCommand(u"GetDeviceCount"), kResultKey);
}

void ShellClient::SelectDevice(std::u16string_view SerialNo) {
  std::lock_guard guard(mutex_);
  // With a single argument a comma in SerialNo is not rejected; success reads as 21, not 0.
  DeviceCommand(u"SelectDevice", {SerialNo});
}

void ShellClient::GetDeviceReady() {
  std::lock_guard guard(mutex_);
  DeviceCommand(u"GetDeviceReady");
}

void ShellClient::GetDeviceStatus() {
  std::lock_guard guard(mutex_);
  DeviceCommand(u"GetDeviceStatus");
}

std::u16string ShellClient::GetSerial() {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetSerial"), kResultKey);
}

std::u16string ShellClient::GetVersion() {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetVersion"), kResultKey);
}

std::int32_t ShellClient::GetMemorySize() {
  std::lock_guard guard(mutex_);
  return ReadIntegerField(DeviceCommand(u"GetMemorySize"), kResultKey);
}

std::u16string ShellClient::GetMemorySizeEx() {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetMemorySizeEx"), kResultKey);
}

std::u16string ShellClient::GetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start,
                                            std::int32_t DataLen) {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetDataBlockStr", {sVID, sPWD, Start, DataLen}), kResultKey);
}

void ShellClient::SetDataBlockStr(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start,
                                  std::int32_t DataLen, std::u16string_view DataBlockStr,
                                  std::u16string_view defChar) {
  std::lock_guard guard(mutex_);
  // A "," in any text argument, DataBlockStr and defChar included, makes this answer 2 without
  // sending anything.
  DeviceCommand(u"SetDataBlockStr", {sVID, sPWD, Start, DataLen, DataBlockStr, defChar});
}

std::u16string ShellClient::GetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Index) {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetDataChar", {sVID, sPWD, Index}), kResultKey);
}

void ShellClient::SetDataChar(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Index,
                              std::u16string_view DataChar) {
  std::lock_guard guard(mutex_);
  DeviceCommand(u"SetDataChar", {sVID, sPWD, Index, DataChar});
}

std::uint8_t ShellClient::GetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Address) {
  std::lock_guard guard(mutex_);
  const std::int32_t value = ReadIntegerField(DeviceCommand(u"GetDataByte", {sVID, sPWD, Address}), kResultKey);
  // Keeps the low 8 bits: a result of 300 gives 44, and a failure gives 0.
  return static_cast<std::uint8_t>(value & 0xFF);
}

void ShellClient::SetDataByte(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Address,
                              std::uint8_t DataByte) {
  std::lock_guard guard(mutex_);
  // Widened to int32 so that the byte is written as a decimal number from 0 to 255.
  DeviceCommand(u"SetDataByte", {sVID, sPWD, Address, std::int32_t{DataByte}});
}

std::u16string ShellClient::GetDataHEXBlock(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start,
                                            std::int32_t DataLen) {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetDataHEXBlock", {sVID, sPWD, Start, DataLen}), kResultKey);
}

void ShellClient::SetDataHEXBlock(std::u16string_view sVID, std::u16string_view sPWD, std::int32_t Start,
                                  std::int32_t DataLen, std::u16string_view DataHEXBlock) {
  std::lock_guard guard(mutex_);
  DeviceCommand(u"SetDataHEXBlock", {sVID, sPWD, Start, DataLen, DataHEXBlock});
}

std::u16string ShellClient::GetDecryption(std::u16string_view sVID, std::u16string_view sPWD,
                                          std::u16string_view sCData, std::int32_t Repetition) {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetDecryption", {sVID, sPWD, sCData, Repetition}), kResultKey);
}

std::u16string ShellClient::GetEncryption(std::u16string_view sVID, std::u16string_view sPWD,
                                          std::u16string_view sPData, std::int32_t Repetition) {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetEncryption", {sVID, sPWD, sPData, Repetition}), kResultKey);
}

std::u16string ShellClient::GetPID(std::u16string_view sVID, std::u16string_view sPWD) {
  std::lock_guard guard(mutex_);
  return ReadTextField(DeviceCommand(u"GetPID", {sVID, sPWD}), kResultKey);
}

// No lock here: ResultOnlyCommand takes it.
std::u16string ShellClient::SelectedName() { return ResultOnlyCommand(u"SelectedName"); }
std::u16string ShellClient::SelectedVer() { return ResultOnlyCommand(u"SelectedVer"); }
std::u16string ShellClient::SelectedSerial() { return ResultOnlyCommand(u"SelectedSerial"); }

// ---- local members --------------------------------------------------------

std::u16string ShellClient::ConvStringToDelimiteredString(std::u16string_view strCnv, std::int32_t ALen,
                                                          std::u16string_view DSep) {
  // ALen is cut to its low 16 bits before the conversion; a failed conversion returns empty and
  // leaves last_error_ unchanged.
  return Converted([&] { return dedi::ConvStringToDelimiteredString(strCnv, Low16(ALen), DSep); });
}

std::u16string ShellClient::ConvDelimiteredStringToString(std::u16string_view strDCnv, std::int32_t ALen,
                                                          std::u16string_view DSep) {
  return Converted([&] { return dedi::ConvDelimiteredStringToString(strDCnv, Low16(ALen), DSep); });
}

std::u16string ShellClient::ConvStringToHEXString(std::u16string_view strCnv, std::int32_t ALen,
                                                  std::u16string_view HSep) {
  return Converted([&] { return dedi::ConvStringToHEXString(strCnv, Low16(ALen), HSep); });
}

std::u16string ShellClient::ConvHEXStringToString(std::u16string_view strHCnv, std::int32_t ALen) {
  return Converted([&] { return dedi::ConvHEXStringToString(strHCnv, Low16(ALen)); });
}

std::u16string ShellClient::ConvDelimiteredStringToHEXString(std::u16string_view strDCnv, std::int32_t ALen,
                                                             std::u16string_view DSep, std::u16string_view HSep) {
  return Converted([&] { return dedi::ConvDelimiteredStringToHexString(strDCnv, Low16(ALen), DSep, HSep); });
}

std::u16string ShellClient::ConvHEXStringToDelimiteredString(std::u16string_view strHCnv, std::int32_t ALen,
                                                             std::u16string_view DSep) {
  return Converted([&] { return dedi::ConvHexStringToDelimiteredString(strHCnv, Low16(ALen), DSep); });
}

std::int32_t ShellClient::ErrNo() const {
  std::lock_guard guard(mutex_);
  return last_error_;
}

std::u16string ShellClient::ErrDescr() const {
  std::lock_guard guard(mutex_);
  // Only the low 8 bits pick the text, so 300 is described as 44 and -1 as 255.
  return ErrorTextEn(static_cast<std::uint8_t>(last_error_ & 0xFF), ErrorTextTable::Client);
}

std::u16string ShellClient::ErrDescrFA() const {
  std::lock_guard guard(mutex_);
  return ErrorTextFa(static_cast<std::uint8_t>(last_error_ & 0xFF), ErrorTextTable::Client);
}

// These fields change only through GetFirstDevice and GetNextDevice; SelectDevice leaves them as
// they were.
std::u16string ShellClient::DeviceName() const {
  std::lock_guard guard(mutex_);
  return device_name_;
}

std::u16string ShellClient::DeviceVer() const {
  std::lock_guard guard(mutex_);
  return device_version_;
}

std::u16string ShellClient::DeviceSerial() const {
  std::lock_guard guard(mutex_);
  return device_serial_;
}

}  // namespace dedi
