// SPDX-License-Identifier: Apache-2.0
// The connection table (client address, session id, selected serial) and the
// session log. Cleared rows stay in place until the table reaches its row
// limit, when they are dropped; the log keeps only its newest lines.
#pragma once

#include <cstddef>
#include <deque>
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
  // Live rows are at most one per session, so twice the session limit leaves
  // room for cleared rows without letting them grow for ever.
  void Record(const std::string& client_ip, const std::string& session_id, const std::u16string& serial);

  // Data rows only (the fixed header row is not kept here).
  const std::vector<ConnectionRow>& Rows() const { return rows_; }
  void SetRowLimit(std::size_t rows) { row_limit_ = rows; }

 private:
  std::vector<ConnectionRow> rows_ = std::vector<ConnectionRow>(1);  // one empty row as built
  std::size_t row_limit_ = 20000;
};

class SessionLog {
 public:
  void SessionStarted(const std::string& session_id, const std::string& remote_addr);
  // Oldest first.
  const std::deque<std::string>& Lines() const { return lines_; }
  void SetLineLimit(std::size_t lines) { line_limit_ = lines; }

 private:
  std::deque<std::string> lines_;
  std::size_t line_limit_ = 1000;
};

}  // namespace dedi::service
