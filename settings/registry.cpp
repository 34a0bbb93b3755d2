// The settings store's keys and values: keys opened or created by section, values written each in
// a transaction of its own and read back only with the type they were stored with.
#include "registry.h"

#include <cerrno>
#include <cstring>

#include "database.h"
#include "status.h"
#include "user_folders.h"

namespace crv {

namespace {
// The product tree's key below HKEY_CURRENT_USER; FullPath puts it into stored paths, and
// RegKeyText and ValueText put it into message text.
constexpr const char* kProductPath = "Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion";

// Builds the path stored in reg_keys and reg_values. kRegClasses gives "HKEY_CLASSES_ROOT\name",
// and any other root gives the product path, so section "General" becomes
// "HKEY_CURRENT_USER\Software\...\CurrentVersion\General".
std::string FullPath(int root, const std::string& name) {
  if (root == kRegClasses) return "HKEY_CLASSES_ROOT\\" + name;
  return std::string("HKEY_CURRENT_USER\\") + kProductPath + "\\" + name;
}

// The value path of messages 2035 and 2037: the product path ended by the value name.
std::string ValueText(const RegKey& key, const char* value_name) {
  // A null name is the default value, kept under the empty name just as WriteValue and ReadValue
  // store it.
  std::string name = value_name ? value_name : "";
  if (key.root == kRegClasses) return key.name + "\\" + name;
  return std::string(kProductPath) + "\\" + name;
}

// Inserts the key and every missing key above it, as the registry has no key without parents.
// Returns 0, or an errno.
long InsertKeyPath(Database& db, const std::string& path) {
  Database::Transaction t(db);
  if (t.begun() != SQLITE_OK) return db.ErrorOf(t.begun());
  Database::Statement s(db, "INSERT OR IGNORE INTO reg_keys(path) VALUES(?1)");
  if (s.prepared() != SQLITE_OK) return db.ErrorOf(s.prepared());
  // Inserts each prefix that ends before a backslash, then the whole path. For "A\B\C" the finds
  // give 1, 3 and npos, so "A", "A\B" and "A\B\C" are inserted in that order; INSERT OR IGNORE
  // skips prefixes already present.
  for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    s.BindText(1, path.substr(0, end));
    int rc = s.Step();
    if (rc != SQLITE_DONE) return db.ErrorOf(rc);
    // Reset lets the one prepared statement run again with the next prefix bound.
    s.Reset();
    if (end == std::string::npos) break;
  }
  // Commit is reached only when every prefix was inserted.
  int rc = t.Commit();
  return rc == SQLITE_OK ? 0 : db.ErrorOf(rc);
}

// Writes one value in a transaction of its own. Returns 0, or an errno.
long WriteValue(Database& db, const RegKey& key, const char* value_name, const void* data,
                uint32_t type, uint32_t size) {
  Database::Transaction t(db);
  if (t.begun() != SQLITE_OK) return db.ErrorOf(t.begun());
  // INSERT OR REPLACE overwrites any row this one conflicts with, type and bytes alike, so
  // rewriting a value does not fail as a duplicate.
  Database::Statement s(db,
                        "INSERT OR REPLACE INTO reg_values(key_path, name, type, data)"
                        " VALUES(?1, ?2, ?3, ?4)");
  if (s.prepared() != SQLITE_OK) return db.ErrorOf(s.prepared());
  s.BindText(1, key.path);
  s.BindText(2, value_name ? value_name : "");
  s.BindInt(3, type);
  s.BindBlob(4, data, size);
  int rc = s.Step();
  // Commit runs only after the insert finished. A failed step keeps its own code, which is not
  // SQLITE_OK and so becomes the errno.
  if (rc == SQLITE_DONE) rc = t.Commit();
  return rc == SQLITE_OK ? 0 : db.ErrorOf(rc);
}

// Reads one value's type and bytes; *found tells whether it exists. Returns 0, or an errno.
long ReadValue(Database& db, const RegKey& key, const char* value_name, bool* found, uint32_t* type,
               std::string* data) {
  Database::Statement s(db, "SELECT type, data FROM reg_values WHERE key_path = ?1 AND name = ?2");
  if (s.prepared() != SQLITE_OK) return db.ErrorOf(s.prepared());
  s.BindText(1, key.path);
  s.BindText(2, value_name ? value_name : "");
  int rc = s.Step();
  *found = rc == SQLITE_ROW;
  // No row is not an error here: *found is false and *type and *data keep what they held. The
  // caller turns this case into ENOENT.
  if (rc == SQLITE_DONE) return 0;
  if (rc != SQLITE_ROW) return db.ErrorOf(rc);
  *type = static_cast<uint32_t>(s.Int(0));
  *data = s.Bytes(1);
  return 0;
}
}  // namespace

std::string RegistryDatabasePath() {
  return SettingsFolder() + "/registry.db";
}

void CloseRegistry() {
  CloseStore();
}

std::string RegKeyText(int root, const std::string& name) {
  return root == kRegClasses ? name : std::string(kProductPath) + "\\" + name;
}

int CreateRegKey(Context& ctx, RegKey* key, int root, const std::string& name) {
  // The connection is dropped first and set only on success, so a key that failed to open has no
  // db and SetRegValue and QueryRegValue refuse it.
  key->db.reset();
  long error = 0;
  // true lets the store be created on first use.
  std::shared_ptr<Database> db = OpenStore(true, &error);
  if (!db) return ReportFailure(ctx, "CreateRegKey", 2034, {RegKeyText(root, name), error});
  key->root = root;
  key->name = name;
  key->path = FullPath(root, name);
  key->writable = true;
  bool exists = false;
  error = db->KeyExists(key->path, &exists);
  // Only a missing key is inserted, together with every missing ancestor. A failed lookup and a
  // failed insert both end in 2034 with their errno.
  if (!error && !exists) error = InsertKeyPath(*db, key->path);
  if (error) return ReportFailure(ctx, "CreateRegKey", 2034, {RegKeyText(root, name), error});
  key->db = db;
  SetLastErrorCode(0);
  return 1;
}

int OpenRegKey(Context& ctx, RegKey* key, int root, const std::string& section) {
  key->db.reset();
  long error = 0;
  // false: the store is not created, so a missing store fails here.
  std::shared_ptr<Database> db = OpenStore(false, &error);
  if (!db) return ReportFailure(ctx, "OpenRegKey", 2036, {RegKeyText(root, section), error});
  key->root = root;
  key->name = section;
  key->path = FullPath(root, section);
  key->writable = false;
  bool exists = false;
  error = db->KeyExists(key->path, &exists);
  // A missing section is reported with ENOENT, the same errno as a missing store.
  if (!error && !exists) error = ENOENT;
  if (error) return ReportFailure(ctx, "OpenRegKey", 2036, {RegKeyText(root, section), error});
  key->db = db;
  SetLastErrorCode(0);
  return 1;
}

int SetRegValue(Context& ctx, RegKey& key, const char* value_name, const void* data, uint32_t type,
                uint32_t size) {
  std::string shown = ValueText(key, value_name);
  // A key that never opened, or one opened with OpenRegKey, is refused with EACCES before the
  // store is touched.
  if (!key.db || !key.writable) return ReportFailure(ctx, "SetRegValue", 2035, {shown, EACCES});
  long error = WriteValue(*key.db, key, value_name, data, type, size);
  if (error) return ReportFailure(ctx, "SetRegValue", 2035, {shown, error});
  SetLastErrorCode(0);
  return 1;
}

int QueryRegValue(Context& ctx, RegKey& key, const char* value_name, void* buffer, uint32_t type,
                  uint32_t* size) {
  std::string shown = ValueText(key, value_name);
  // EBADF marks a key with no connection.
  if (!key.db) return ReportFailure(ctx, "QueryRegValue", 2037, {shown, EBADF});
  bool found = false;
  uint32_t stored_type = 0;
  std::string data;
  long error = ReadValue(*key.db, key, value_name, &found, &stored_type, &data);
  if (!error && !found) error = ENOENT;
  if (error) return ReportFailure(ctx, "QueryRegValue", 2037, {shown, error});
  // A value of another type was read all the same: the failure carries no error of its own.
  if (stored_type != type) return ReportFailure(ctx, "QueryRegValue", 2037, {shown, 0L});
  // The stored bytes must fit: a 5-byte value read with *size 4 fails with ERANGE, and *size keeps
  // 4.
  if (data.size() > *size) return ReportFailure(ctx, "QueryRegValue", 2037, {shown, ERANGE});
  // An empty value copies nothing and sets *size to 0.
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  *size = static_cast<uint32_t>(data.size());
  SetLastErrorCode(0);
  return 1;
}

int StoreRegValue(Context& ctx, int root, const std::string& section, const char* value_name,
                  const void* data, uint32_t type, uint32_t size) {
  RegKey key;
  // The key and its reference to the connection are dropped on return.
  if (!CreateRegKey(ctx, &key, root, section)) return 0;
  return SetRegValue(ctx, key, value_name, data, type, size);
}

int StoreRegString(Context& ctx, int root, const std::string& section, const char* value_name,
                   const std::string& text) {
  // The size counts the terminating zero, so "abc" is stored as 4 bytes.
  return StoreRegValue(ctx, root, section, value_name, text.c_str(), REG_SZ,
                       static_cast<uint32_t>(text.size() + 1));
}

int StoreRegDword(Context& ctx, int root, const std::string& section, const char* value_name,
                  uint32_t value) {
  // Little-endian bytes: 0x12345678 is stored as 78 56 34 12.
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return StoreRegValue(ctx, root, section, value_name, bytes, REG_DWORD, 4);
}

}  // namespace crv
