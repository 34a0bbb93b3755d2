// The settings store on SQLite: keys by their full path, values with their type and bytes. Every
// write is one transaction that waits for the other writers (write-ahead log, busy handler), so
// two processes writing at once both keep their values.
#include "registry.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "status.h"
#include "user_folders.h"

namespace {
constexpr const char* kProductPath = "Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion";
constexpr int kLockAttempts = 60000;  // one millisecond apart

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// The errno that stands for a store failure: the system's own where an OS call failed.
long ErrorOf(sqlite3* db, int rc) {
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

// Another process holds the lock: try again every millisecond for up to a minute. (The standard
// timeout backs off to 100 ms sleeps, which lets a steady writer starve the other.)
int WaitForLock(void*, int attempts) {
  if (attempts >= kLockAttempts) return 0;
  sqlite3_sleep(1);
  return 1;
}

int Prepare(sqlite3* db, const char* sql, Statement* statement) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  statement->reset(raw);
  return rc;
}

// Runs a statement without parameters or rows.
int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int UserVersion(sqlite3* db, int* version) {
  Statement s;
  int rc = Prepare(db, "PRAGMA user_version", &s);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return rc;
  *version = sqlite3_column_int(s.get(), 0);
  return SQLITE_OK;
}

// Threads share the process's connection, on which only one transaction can be open at a time.
std::mutex g_write_mutex;

// One write transaction: BEGIN IMMEDIATE takes the write lock at once (waiting for other
// processes), so the transaction can never fail later for want of it.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : lock_(g_write_mutex), db_(db) {
    rc_ = Exec(db, "BEGIN IMMEDIATE");
  }
  ~WriteTransaction() {
    if (rc_ == SQLITE_OK && !done_) Exec(db_, "ROLLBACK");
  }
  int begun() const { return rc_; }
  int Commit() {
    done_ = true;
    int rc = Exec(db_, "COMMIT");
    if (rc != SQLITE_OK) Exec(db_, "ROLLBACK");
    return rc;
  }

 private:
  std::lock_guard<std::mutex> lock_;
  sqlite3* db_;
  int rc_;
  bool done_ = false;
};

int CreateSchema(sqlite3* db) {
  int version = 0;
  int rc = UserVersion(db, &version);
  if (rc != SQLITE_OK || version != 0) return rc;
  // Every process may get here for a new store; whoever holds the write lock first creates it.
  Exec(db, "PRAGMA journal_mode=WAL");
  WriteTransaction t(db);
  if (t.begun() != SQLITE_OK) return t.begun();
  rc = CreateRegistryTables(db);
  if (rc != SQLITE_OK) return rc;
  return t.Commit();
}

// The process keeps one connection to the store, opened on first use: opening it for every
// value would read the write-ahead log's index afresh each time. A change of the settings folder
// (tests) opens the new store; keys opened earlier keep their own connection.
std::mutex g_store_mutex;
std::shared_ptr<sqlite3> g_store;
std::string g_store_path;
bool g_store_has_schema = false;

// Opens the store; with create, makes its folder (0700), file and tables when missing.
int OpenStore(bool create, std::shared_ptr<sqlite3>* db, long* error) {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  std::string folder = SettingsFolder();
  std::string path = folder + "/registry.db";
  if (!g_store || g_store_path != path) {
    g_store.reset();
    g_store_has_schema = false;
    if (create && !CreatePrivateFolders(folder)) {
      *error = errno;
      return 0;
    }
    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    std::shared_ptr<sqlite3> opened(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) {
      *error = ErrorOf(raw, rc);
      return 0;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, WaitForLock, nullptr);
    // With the write-ahead log this keeps the store consistent through any crash; only a power
    // loss can take back the last commits, and a sync per setting would cost more than it saves.
    Exec(raw, "PRAGMA synchronous=NORMAL");
    g_store = opened;
    g_store_path = path;
  }
  if (create && !g_store_has_schema) {
    int rc = CreateSchema(g_store.get());
    if (rc != SQLITE_OK) {
      *error = ErrorOf(g_store.get(), rc);
      return 0;
    }
    g_store_has_schema = true;
  }
  *db = g_store;
  return 1;
}

std::string FullPath(int root, const std::string& name) {
  if (root == kRegClasses) return "HKEY_CLASSES_ROOT\\" + name;
  return std::string("HKEY_CURRENT_USER\\") + kProductPath + "\\" + name;
}

// The value path of messages 2035 and 2037: the product path ended by the value name.
std::string ValueText(const RegKey& key, const char* value_name) {
  std::string name = value_name ? value_name : "";
  if (key.root == kRegClasses) return key.name + "\\" + name;
  return std::string(kProductPath) + "\\" + name;
}

int KeyExists(sqlite3* db, const std::string& path, bool* exists) {
  Statement s;
  int rc = Prepare(db, "SELECT 1 FROM reg_keys WHERE path = ?1", &s);
  if (rc != SQLITE_OK) return rc;
  sqlite3_bind_text(s.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT);
  rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  *exists = rc == SQLITE_ROW;
  return SQLITE_OK;
}

// Inserts the key and every missing key above it, as the registry has no key without parents.
int InsertKeyPath(sqlite3* db, const std::string& path) {
  WriteTransaction t(db);
  if (t.begun() != SQLITE_OK) return t.begun();
  Statement s;
  int rc = Prepare(db, "INSERT OR IGNORE INTO reg_keys(path) VALUES(?1)", &s);
  if (rc != SQLITE_OK) return rc;
  for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    std::string prefix = path.substr(0, end);
    sqlite3_bind_text(s.get(), 1, prefix.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(s.get());
    if (rc != SQLITE_DONE) return rc;
    sqlite3_reset(s.get());
    if (end == std::string::npos) break;
  }
  return t.Commit();
}
}  // namespace

std::string RegistryDatabasePath() {
  return SettingsFolder() + "/registry.db";
}

void CloseRegistry() {
  std::lock_guard<std::mutex> lock(g_store_mutex);
  g_store.reset();
  g_store_path.clear();
  g_store_has_schema = false;
}

std::string RegKeyText(int root, const std::string& name) {
  return root == kRegClasses ? name : std::string(kProductPath) + "\\" + name;
}

int CreateRegKey(RegKey* key, int root, const std::string& name) {
  key->db.reset();
  long error = 0;
  if (!OpenStore(true, &key->db, &error))
    return ReportFailure("CreateRegKey", 2034, {RegKeyText(root, name), error});
  key->root = root;
  key->name = name;
  key->path = FullPath(root, name);
  key->writable = true;
  bool exists = false;
  int rc = KeyExists(key->db.get(), key->path, &exists);
  if (rc == SQLITE_OK && !exists) rc = InsertKeyPath(key->db.get(), key->path);
  if (rc != SQLITE_OK) {
    error = ErrorOf(key->db.get(), rc);
    key->db.reset();
    return ReportFailure("CreateRegKey", 2034, {RegKeyText(root, name), error});
  }
  SetLastErrorCode(0);
  return 1;
}

int OpenRegKey(RegKey* key, int root, const std::string& section) {
  key->db.reset();
  long error = 0;
  if (!OpenStore(false, &key->db, &error))
    return ReportFailure("OpenRegKey", 2036, {RegKeyText(root, section), error});
  key->root = root;
  key->name = section;
  key->path = FullPath(root, section);
  key->writable = false;
  bool exists = false;
  int rc = KeyExists(key->db.get(), key->path, &exists);
  if (rc != SQLITE_OK || !exists) {
    error = rc != SQLITE_OK ? ErrorOf(key->db.get(), rc) : ENOENT;
    key->db.reset();
    return ReportFailure("OpenRegKey", 2036, {RegKeyText(root, section), error});
  }
  SetLastErrorCode(0);
  return 1;
}

int SetRegValue(RegKey& key, const char* value_name, const void* data, uint32_t type,
                uint32_t size) {
  std::string shown = ValueText(key, value_name);
  if (!key.db || !key.writable) return ReportFailure("SetRegValue", 2035, {shown, EACCES});
  sqlite3* db = key.db.get();
  WriteTransaction t(db);
  int rc = t.begun();
  Statement s;
  if (rc == SQLITE_OK)
    rc = Prepare(db,
                 "INSERT OR REPLACE INTO reg_values(key_path, name, type, data)"
                 " VALUES(?1, ?2, ?3, ?4)",
                 &s);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(s.get(), 1, key.path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 2, value_name ? value_name : "", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.get(), 3, type);
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(s.get(), 4, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
    rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) rc = t.Commit();
  }
  if (rc != SQLITE_OK) return ReportFailure("SetRegValue", 2035, {shown, ErrorOf(db, rc)});
  SetLastErrorCode(0);
  return 1;
}

int QueryRegValue(RegKey& key, const char* value_name, void* buffer, uint32_t type,
                  uint32_t* size) {
  std::string shown = ValueText(key, value_name);
  if (!key.db) return ReportFailure("QueryRegValue", 2037, {shown, EBADF});
  sqlite3* db = key.db.get();
  Statement s;
  int rc = Prepare(db, "SELECT type, data FROM reg_values WHERE key_path = ?1 AND name = ?2", &s);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(s.get(), 1, key.path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.get(), 2, value_name ? value_name : "", -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(s.get());
  }
  if (rc == SQLITE_DONE) return ReportFailure("QueryRegValue", 2037, {shown, ENOENT});
  if (rc != SQLITE_ROW) return ReportFailure("QueryRegValue", 2037, {shown, ErrorOf(db, rc)});
  // A value of another type was read all the same: the failure carries no error of its own.
  if (static_cast<uint32_t>(sqlite3_column_int64(s.get(), 0)) != type)
    return ReportFailure("QueryRegValue", 2037, {shown, 0L});
  const void* bytes = sqlite3_column_blob(s.get(), 1);
  uint32_t length = static_cast<uint32_t>(sqlite3_column_bytes(s.get(), 1));
  if (length > *size) return ReportFailure("QueryRegValue", 2037, {shown, ERANGE});
  if (length) std::memcpy(buffer, bytes, length);
  *size = length;
  SetLastErrorCode(0);
  return 1;
}

int StoreRegValue(int root, const std::string& section, const char* value_name, const void* data,
                  uint32_t type, uint32_t size) {
  RegKey key;
  if (!CreateRegKey(&key, root, section)) return 0;
  return SetRegValue(key, value_name, data, type, size);
}

int StoreRegString(int root, const std::string& section, const char* value_name,
                   const std::string& text) {
  return StoreRegValue(root, section, value_name, text.c_str(), REG_SZ,
                       static_cast<uint32_t>(text.size() + 1));
}

int StoreRegDword(int root, const std::string& section, const char* value_name, uint32_t value) {
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return StoreRegValue(root, section, value_name, bytes, REG_DWORD, 4);
}

int CreateRegistryTables(sqlite3* db) {
  return sqlite3_exec(db,
                      "CREATE TABLE IF NOT EXISTS reg_keys("
                      " path TEXT PRIMARY KEY COLLATE NOCASE);"
                      "CREATE TABLE IF NOT EXISTS reg_values("
                      " key_path TEXT NOT NULL COLLATE NOCASE,"
                      " name TEXT NOT NULL COLLATE NOCASE,"
                      " type INTEGER NOT NULL,"
                      " data BLOB NOT NULL,"
                      " PRIMARY KEY(key_path, name));"
                      "PRAGMA user_version=1;",
                      nullptr, nullptr, nullptr);
}
