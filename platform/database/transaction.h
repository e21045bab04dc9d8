#pragma once
// All or nothing: the statements run on a connection between begin() and
// commit() take effect together. A transaction that ends without commit()
// (an early return on a failed statement) undoes them. The connection must
// outlive it.

#include "platform/database/database.h"

namespace platform::database {

class Transaction {
 public:
  static Result<Transaction> begin(Connection& connection);
  Transaction() = default;
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  Result<int> commit();

 private:
  explicit Transaction(Connection* connection) : connection_(connection) {}
  Connection* connection_ = nullptr;
};

}  // namespace platform::database
