// SPDX-License-Identifier: Apache-2.0
#include "login/connection_table.h"

namespace dedi::service {

void ConnectionTable::ForgetClient(const std::string& client_ip, const std::string& session_id) {
  // Rows are cleared in place, not erased, so the other rows keep their positions until Record
  // drops cleared rows.
  for (auto& row : rows_)
    if (row.client_ip == client_ip && row.session_id == session_id) row = ConnectionRow{};
}

void ConnectionTable::ForgetSession(const std::string& session_id) {
  for (auto& row : rows_)
    if (row.session_id == session_id) row = ConnectionRow{};
}

void ConnectionTable::Record(const std::string& client_ip, const std::string& session_id,
                             const std::u16string& serial) {
  // The last row is reused while its client address is empty, as with the row the table starts
  // with or a row just cleared.
  if (!rows_.back().client_ip.empty()) {
    // The last row is in use here and is never dropped, so the vector cannot become empty.
    if (rows_.size() >= row_limit_) std::erase_if(rows_, [](const ConnectionRow& row) { return row.IsCleared(); });
    rows_.emplace_back();
  }
  rows_.back() = ConnectionRow{client_ip, session_id, serial};
}

void SessionLog::SessionStarted(const std::string& session_id, const std::string& remote_addr) {
  // A limit of 0 keeps no lines at all.
  lines_.push_back(session_id + "@" + remote_addr);
  while (lines_.size() > line_limit_) lines_.pop_front();
}

}  // namespace dedi::service
