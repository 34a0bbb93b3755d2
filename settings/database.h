// The settings store's database: one SQLite connection to the store's file with the store's
// schema and the wait for other processes' writers, and the statements and transactions on it.
#pragma once
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace crv {

// A connection to the store. Threads may share one: each statement and transaction holds the
// connection until it ends, so their work never interleaves. Never report a failure while one
// is held: the host's message may wait for a thread that wants the store.
class Database {
 public:
  // Opens the store at path. With create, its folder (0700), file and tables are made when
  // missing; without, a missing store fails with ENOENT. A writer of another process is waited
  // for, up to a minute. Returns the connection, or nullptr with *error set to an errno.
  static std::shared_ptr<Database> Open(const std::string& path, bool create, long* error);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // True when the store's tables exist (a store cut short before its first commit has none).
  bool HasSchema();
  // The errno that stands for result code rc of this connection: the system's own where an OS
  // call failed.
  long ErrorOf(int rc);
  // Whether the key at path (full path with its root) exists. Returns 0, or an errno.
  long KeyExists(const std::string& path, bool* exists);

  class Statement;
  class Transaction;

 private:
  friend std::shared_ptr<Database> OpenStore(bool create, long* error);
  explicit Database(sqlite3* db) : db_(db) {}
  int Exec(const char* sql);
  // Creates the tables (and the write-ahead log) of a new store. Returns an SQLite result code.
  int EnsureSchema();

  sqlite3* db_;
  std::recursive_mutex mutex_;
  bool has_schema_ = false;
};

// A prepared statement, finalized when it goes out of scope.
class Database::Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_OK when the statement was prepared.
  int prepared() const { return rc_; }
  void BindText(int index, const std::string& text);
  void BindInt(int index, int64_t value);
  // A zero-length value is still a blob, never NULL.
  void BindBlob(int index, const void* data, size_t size);
  // SQLITE_ROW, SQLITE_DONE or a failure.
  int Step();
  // Ready to run again, without its values.
  void Reset();
  // The bytes of a text or blob column of the current row.
  std::string Bytes(int column);
  int64_t Int(int column);

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  sqlite3_stmt* statement_ = nullptr;
  int rc_;
};

// A write transaction: BEGIN IMMEDIATE takes the write lock at once (waiting for other
// processes), so it can never fail later for want of it. Rolled back unless committed.
class Database::Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // SQLITE_OK when the transaction began.
  int begun() const { return rc_; }
  int Commit();

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  Database& db_;
  int rc_;
  bool done_ = false;
};

// The process's connection to the store (RegistryDatabasePath()), opened on first use and kept:
// opening it for every value would read the write-ahead log's index afresh each time. A change
// of the settings folder (tests) opens the new store; holders of the old connection keep it. With
// create, makes a missing store and its tables. Returns the connection, or nullptr with *error
// set to an errno.
std::shared_ptr<Database> OpenStore(bool create, long* error);
// Drops the process's connection; a process must do so before fork when the child will use the
// store.
void CloseStore();

}  // namespace crv
