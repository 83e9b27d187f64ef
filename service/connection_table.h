// The connection table (client address, session id, selected serial) and the
// session log. Both only grow while the service runs; cleared rows stay.
#pragma once

#include <string>
#include <vector>

namespace dedi::service {

struct ConnectionRow {
  std::string client_ip;
  std::string session_id;
  std::u16string serial;

  bool IsCleared() const { return client_ip.empty() && session_id.empty() && serial.empty(); }
};

class ConnectionTable {
 public:
  // Clears every row of this client address and session.
  void ForgetClient(const std::string& client_ip, const std::string& session_id);
  // Clears every row of this session.
  void ForgetSession(const std::string& session_id);
  // Writes into the last row, adding one when the last row is in use.
  void Record(const std::string& client_ip, const std::string& session_id, const std::u16string& serial);

  // Data rows only (the fixed header row is not kept here).
  const std::vector<ConnectionRow>& Rows() const { return rows_; }

 private:
  std::vector<ConnectionRow> rows_ = std::vector<ConnectionRow>(1);  // one empty row as built
};

class SessionLog {
 public:
  void SessionStarted(const std::string& session_id, const std::string& remote_addr) {
    lines_.push_back(session_id + "@" + remote_addr);
  }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace dedi::service
