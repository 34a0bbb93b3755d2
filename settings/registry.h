// The settings store: a registry of keys and typed values in one SQLite database per user, with
// the access routines through which every read and write of a setting goes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "job.h"

namespace crv {

// Value types, with their registry numbers (registration files name them).
constexpr uint32_t REG_SZ = 1;      // text with its terminating zero
constexpr uint32_t REG_BINARY = 3;  // bytes
constexpr uint32_t REG_DWORD = 4;   // 4 bytes, little-endian

// Root selectors.
constexpr int kRegProduct = 0;  // the product tree under HKEY_CURRENT_USER; key name = section
constexpr int kRegClasses = 1;  // below HKEY_CLASSES_ROOT; key name as given

class Database;

// An open key: the key's path and the process's connection to the store it was opened on.
struct RegKey {
  std::shared_ptr<Database> db;
  int root = kRegProduct;
  std::string path;  // full path with the root: "HKEY_CURRENT_USER\Software\...\General"
  std::string name;  // section (product tree) or key name below the root
  bool writable = false;
};

// The store's database file: registry.db in the settings folder.
std::string RegistryDatabasePath();
// Releases the process's connection to the store (kept open between accesses). A process must
// call it before fork when the child will use the store.
void CloseRegistry();

// The key path messages show: "Software\Brindlecap GmbH\Corvid 98\CurrentVersion\<name>" for
// the product tree, the name itself below HKEY_CLASSES_ROOT.
std::string RegKeyText(int root, const std::string& name);

// Creates the key (and the store, on first use) or opens it when it exists, for writing.
// Returns 1, or 0 after reporting 2034.
int CreateRegKey(Context& ctx, RegKey* key, int root, const std::string& name);
// Opens an existing section of the product tree for reading. Returns 1, or 0 after reporting
// 2036 (errno ENOENT for a missing section or store).
int OpenRegKey(Context& ctx, RegKey* key, int root, const std::string& section);
// Writes one value in its own transaction; a null or empty name is the key's default value.
// Returns 1, or 0 after reporting 2035.
int SetRegValue(Context& ctx, RegKey& key, const char* value_name, const void* data, uint32_t type,
                uint32_t size);
// Reads one value into buffer; *size holds the buffer's size and receives the bytes read.
// Succeeds only when the value exists, fits and is stored with type. Returns 1, or 0 after
// reporting 2037 (errno 0 for a value of another type).
int QueryRegValue(Context& ctx, RegKey& key, const char* value_name, void* buffer, uint32_t type,
                  uint32_t* size);
// CreateRegKey and SetRegValue on section, then close. Returns 1 or 0 (reported).
int StoreRegValue(Context& ctx, int root, const std::string& section, const char* value_name,
                  const void* data, uint32_t type, uint32_t size);

// StoreRegValue of a text (with its terminating zero) or of a number.
int StoreRegString(Context& ctx, int root, const std::string& section, const char* value_name,
                   const std::string& text);
int StoreRegDword(Context& ctx, int root, const std::string& section, const char* value_name,
                  uint32_t value);

}  // namespace crv
