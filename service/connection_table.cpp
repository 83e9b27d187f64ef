/*
 * Clears rows by overwriting them with empty rows in place, so the vector never shrinks.
 */
#include "connection_table.h"

namespace dedi::service {

void ConnectionTable::ForgetClient(const std::string& client_ip, const std::string& session_id) {
  for (auto& row : rows_)
    if (row.client_ip == client_ip && row.session_id == session_id) row = ConnectionRow{};
}

void ConnectionTable::ForgetSession(const std::string& session_id) {
  for (auto& row : rows_)
    if (row.session_id == session_id) row = ConnectionRow{};
}

void ConnectionTable::Record(const std::string& client_ip, const std::string& session_id,
                             const std::u16string& serial) {
  // back() is valid because the vector starts with one row and never shrinks; a row with an empty
  // client address is reused.
  if (!rows_.back().client_ip.empty()) rows_.emplace_back();
  rows_.back() = ConnectionRow{client_ip, session_id, serial};
}

}  // namespace dedi::service
