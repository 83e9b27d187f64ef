// SPDX-License-Identifier: Apache-2.0
// The Windows transport: WinHTTP, one session and one connection handle per
// endpoint (WinHTTP keeps the connection itself alive between requests).
#include <windows.h>
#include <winhttp.h>

#include <string>

#include "dedi/http_transport.h"

namespace dedi {
namespace {

// Closes a WinHTTP handle when it goes out of scope.
class Handle {
 public:
  // Owns one HINTERNET. Reset closes the held handle before taking a new one, and copying is
  // deleted so two objects never close the same handle.
  Handle() = default;
  explicit Handle(HINTERNET handle) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Reset(HINTERNET handle = nullptr) {
    if (handle_) WinHttpCloseHandle(handle_);
    handle_ = handle;
  }
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_ = nullptr;
};

// Request lines and headers are ASCII here (targets arrive percent-encoded);
// a host name may be any text, so it goes through UTF-8.
std::wstring Wide(const std::string& text) {
  // Both conversions size the output with a first call and fill it with a second. With an explicit
  // input length no terminating null is counted, so the string holds exactly the converted
  // characters. A failed conversion returns length 0 and gives an empty string.
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

// WinHTTP takes its timeouts as int milliseconds, so the count is cast directly.
int Milliseconds(std::chrono::milliseconds value) { return static_cast<int>(value.count()); }

class WinHttpTransport final : public HttpTransport {
 public:
  explicit WinHttpTransport(const HttpTimeouts& timeouts) : timeouts_(timeouts) {}

  std::optional<HttpResponse> Send(const HttpEndpoint& endpoint, const HttpRequest& request) override {
    // An empty host, a port outside 1..65535 or any failing WinHTTP call ends in nullopt, and no
    // error code is passed up.
    if (endpoint.port < 1 || endpoint.port > 65535 || endpoint.host.empty()) return std::nullopt;
    if (!Connect(endpoint)) return std::nullopt;
    const std::wstring method = Wide(request.method);
    const std::wstring target = Wide(request.target);
    // WINHTTP_FLAG_SECURE: TLS, the certificate verified against the system's store.
    Handle handle(WinHttpOpenRequest(connection_.get(), method.c_str(), target.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                     endpoint.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) return std::nullopt;
    // The client keeps the cookies; redirects are answers, not to be followed.
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    // This option belongs to the request handle, so it is set again for every request.
    WinHttpSetOption(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    std::wstring headers;
    // Each header line ends in CRLF. The length -1 below tells WinHTTP that the header string is
    // null-terminated.
    for (const HttpHeader& header : request.headers) headers += Wide(header.name + ": " + header.value + "\r\n");
    const auto body_size = static_cast<DWORD>(request.body.size());
    // The whole body goes in the send call, with its size given as both the optional and the total
    // length, so no WinHttpWriteData call follows.
    void* body = request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data());
    if (!WinHttpSendRequest(handle.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L), body, body_size, body_size, 0) ||
        !WinHttpReceiveResponse(handle.get(), nullptr)) {
      return std::nullopt;
    }
    HttpResponse response;
    DWORD status = 0;
    DWORD status_size = sizeof status;
    if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX)) {
      return std::nullopt;
    }
    response.status = static_cast<int>(status);
    response.set_cookies = SetCookies(handle.get());
    if (!ReadBody(handle.get(), response.body)) return std::nullopt;
    return response;
  }

 private:
  bool Connect(const HttpEndpoint& endpoint) {
    if (!session_) {
      // The session is opened once, with no proxy, and kept for the transport's life. Its timeouts
      // are connect, send and receive in that order, and name resolution is given 0.
      session_.Reset(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
      if (!session_) return false;
      WinHttpSetTimeouts(session_.get(), 0, Milliseconds(timeouts_.connect), Milliseconds(timeouts_.write),
                         Milliseconds(timeouts_.read));
    }
    // The connection is reopened only when host or port changes, and the old handle is closed
    // before the new one is opened.
    if (!connection_ || endpoint.host != endpoint_.host || endpoint.port != endpoint_.port) {
      connection_.Reset();
      endpoint_ = endpoint;
      const std::wstring host = Wide(endpoint.host);
      connection_.Reset(WinHttpConnect(session_.get(), host.c_str(), static_cast<INTERNET_PORT>(endpoint.port), 0));
    }
    return static_cast<bool>(connection_);
  }

  static std::vector<std::string> SetCookies(HINTERNET request) {
    std::vector<std::string> cookies;
    // The first query has no buffer and only learns the byte size through
    // ERROR_INSUFFICIENT_BUFFER; any other outcome, such as no further header, ends the loop. The
    // second query restores the asked index, and a successful read advances index to the next
    // Set-Cookie header.
    for (DWORD index = 0;;) {
      DWORD size = 0;
      const DWORD asked = index;
      WinHttpQueryHeaders(request, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                          &size, &index);
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
      std::wstring value(size / sizeof(wchar_t), L'\0');
      index = asked;
      if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                               &index)) {
        break;
      }
      // On success the size is in bytes without the terminating null, so dividing by the size of
      // wchar_t trims the buffer to the text.
      value.resize(size / sizeof(wchar_t));
      cookies.push_back(Narrow(value));
    }
    return cookies;
  }

  static bool ReadBody(HINTERNET request, std::string& body) {
    // Reads in 8 KiB pieces until WinHttpReadData reports zero bytes, the end of the body; any
    // failing read discards the whole response.
    char buffer[8192];
    for (;;) {
      DWORD read = 0;
      if (!WinHttpReadData(request, buffer, sizeof buffer, &read)) return false;
      if (read == 0) return true;
      body.append(buffer, read);
    }
  }

  HttpTimeouts timeouts_;
  HttpEndpoint endpoint_;
  Handle session_;
  Handle connection_;
};

}  // namespace

std::unique_ptr<HttpTransport> CreateHttpTransport(const HttpTimeouts& timeouts, const std::string&) {
  return std::make_unique<WinHttpTransport>(timeouts);
}

}  // namespace dedi
