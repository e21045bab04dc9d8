#include "platform/database/transaction.h"

#include <utility>

namespace platform::database {

Result<Transaction> Transaction::begin(Connection& connection) {
  if (!connection.is_open()) return Error{ErrorKind::closed, "the connection is not open"};
  // IMMEDIATE takes the write lock now, so the statements that follow do
  // not fail half-way on another program's lock.
  if (auto r = connection.execute("BEGIN IMMEDIATE"); !r) return r.error();
  return Transaction(&connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

Transaction::~Transaction() {
  if (connection_ && connection_->is_open()) (void)connection_->execute("ROLLBACK");
}

Result<int> Transaction::commit() {
  if (!connection_) return Error{ErrorKind::closed, "the transaction has ended"};
  Connection* c = std::exchange(connection_, nullptr);
  if (auto r = c->execute("COMMIT"); !r) {
    (void)c->execute("ROLLBACK");
    return r.error();
  }
  return 0;
}

}  // namespace platform::database
