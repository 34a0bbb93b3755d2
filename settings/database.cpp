// The store's database on SQLite: keys by their full path, values with their type and bytes.
// Every write is one transaction that waits for the other writers (write-ahead log, busy
// handler), so two processes writing at once both keep their values.
#include "database.h"

#include <cerrno>

#include "file.h"
#include "path.h"
#include "registry.h"
#include "user_folders.h"

namespace crv {

namespace {
constexpr int kLockAttempts = 60000;  // one millisecond apart

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " path TEXT PRIMARY KEY COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " key_path TEXT NOT NULL COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key_path, name));"
    "PRAGMA user_version=1;";

// Another process holds the lock: try again every millisecond for up to a minute. (The standard
// timeout backs off to 100 ms sleeps, which lets a steady writer starve the other.)
int WaitForLock(void*, int attempts) {
  if (attempts >= kLockAttempts) return 0;
  sqlite3_sleep(1);
  return 1;
}

long ErrnoOf(sqlite3* db, int rc) {
  int primary = rc & 0xff;
  if (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL) {
    int system = db ? sqlite3_system_errno(db) : 0;
    if (system) return system;
  }
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return EBUSY;
    case SQLITE_NOMEM:
      return ENOMEM;
    case SQLITE_FULL:
      return ENOSPC;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return EACCES;
    case SQLITE_CANTOPEN:
      return ENOENT;
    default:
      return EIO;
  }
}

std::mutex g_store_mutex;
std::shared_ptr<Database> g_store;
std::string g_store_path;
}  // namespace

std::shared_ptr<Database> Database::Open(const std::string& path, bool create, long* error) {
  if (create && !CreatePrivateFolders(FolderPart(path))) {
    *error = errno;
    return nullptr;
  }
  if (!create && !FileExists(path)) {
    *error = ENOENT;
    return nullptr;
  }
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  std::shared_ptr<Database> db(new Database(raw));  // closes a connection that failed to open, too
  if (rc != SQLITE_OK) {
    *error = db->ErrorOf(rc);
    return nullptr;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_handler(raw, WaitForLock, nullptr);
  // With the write-ahead log this keeps the store consistent through any crash; only a power
  // loss can take back the last commits, and a sync per setting would cost more than it saves.
  db->Exec("PRAGMA synchronous=NORMAL");
  if (create) {
    rc = db->EnsureSchema();
    if (rc != SQLITE_OK) {
      *error = db->ErrorOf(rc);
      return nullptr;
    }
  }
  return db;
}

Database::~Database() {
  sqlite3_close_v2(db_);
}

int Database::Exec(const char* sql) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

long Database::ErrorOf(int rc) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return ErrnoOf(db_, rc);
}

int Database::EnsureSchema() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (has_schema_) return SQLITE_OK;
  int version = 0;
  {
    Statement s(*this, "PRAGMA user_version");
    if (s.prepared() != SQLITE_OK) return s.prepared();
    int rc = s.Step();
    if (rc != SQLITE_ROW) return rc;
    version = static_cast<int>(s.Int(0));
  }
  if (version == 0) {
    // Every process may get here for a new store; whoever holds the write lock first creates it.
    // The journal mode cannot change inside a transaction.
    Exec("PRAGMA journal_mode=WAL");
    Transaction t(*this);
    if (t.begun() != SQLITE_OK) return t.begun();
    int rc = Exec(kSchema);
    if (rc != SQLITE_OK) return rc;
    rc = t.Commit();
    if (rc != SQLITE_OK) return rc;
  }
  has_schema_ = true;
  return SQLITE_OK;
}

bool Database::HasSchema() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!has_schema_) {
    Statement s(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='reg_keys'");
    has_schema_ = s.prepared() == SQLITE_OK && s.Step() == SQLITE_ROW;
  }
  return has_schema_;
}

long Database::KeyExists(const std::string& path, bool* exists) {
  Statement s(*this, "SELECT 1 FROM reg_keys WHERE path = ?1");
  if (s.prepared() != SQLITE_OK) return ErrorOf(s.prepared());
  s.BindText(1, path);
  int rc = s.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ErrorOf(rc);
  *exists = rc == SQLITE_ROW;
  return 0;
}

Database::Statement::Statement(Database& db, const char* sql) : lock_(db.mutex_) {
  rc_ = sqlite3_prepare_v2(db.db_, sql, -1, &statement_, nullptr);
}

Database::Statement::~Statement() {
  sqlite3_finalize(statement_);
}

void Database::Statement::BindText(int index, const std::string& text) {
  sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

void Database::Statement::BindInt(int index, int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
}

void Database::Statement::BindBlob(int index, const void* data, size_t size) {
  sqlite3_bind_blob(statement_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
}

int Database::Statement::Step() {
  return sqlite3_step(statement_);
}

void Database::Statement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::string Database::Statement::Bytes(int column) {
  // The pointer first: asking for it may convert the value, which changes its size.
  const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  size_t size = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
  return bytes ? std::string(bytes, size) : std::string();
}

int64_t Database::Statement::Int(int column) {
  return sqlite3_column_int64(statement_, column);
}

Database::Transaction::Transaction(Database& db) : lock_(db.mutex_), db_(db) {
  rc_ = db.Exec("BEGIN IMMEDIATE");
}

Database::Transaction::~Transaction() {
  if (rc_ == SQLITE_OK && !done_) db_.Exec("ROLLBACK");
}

int Database::Transaction::Commit() {
  done_ = true;
  int rc = db_.Exec("COMMIT");
  if (rc != SQLITE_OK) db_.Exec("ROLLBACK");
  return rc;
}

std::shared_ptr<Database> OpenStore(bool create, long* error) {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  std::string path = RegistryDatabasePath();
  if (!g_store || g_store_path != path) {
    g_store.reset();
    g_store_path.clear();
    std::shared_ptr<Database> db = Database::Open(path, create, error);
    if (!db) return nullptr;
    g_store = db;
    g_store_path = path;
  } else if (create) {
    int rc = g_store->EnsureSchema();
    if (rc != SQLITE_OK) {
      *error = g_store->ErrorOf(rc);
      return nullptr;
    }
  }
  return g_store;
}

void CloseStore() {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  g_store.reset();
  g_store_path.clear();
}

}  // namespace crv
