// The registry view, and REGEDIT4 registration files written from and merged into the store.
// Export and import work on the store's two tables (keys by full path, typed values) through a
// connection of their own, so that a whole import is one transaction.
#include "regfile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "file.h"
#include "filemode.h"
#include "host.h"
#include "registry.h"
#include "settings_table.h"
#include "status.h"
#include "string_table.h"
#include "user_folders.h"

namespace {
constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";
constexpr const char* kClassesRoot = "HKEY_CLASSES_ROOT";
constexpr const char* kProductKey =
    "HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion";
constexpr size_t kMaxFileBytes = 64u << 20;  // far beyond any export of the store
constexpr size_t kHexLineWidth = 76;
constexpr uint32_t kViewTextSize = PATH_MAX;

// ---- The store's tables, through a connection of this module's own.

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
struct StatementFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  return Statement(raw);
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

long StoreErrno(sqlite3* db, int rc) {
  int system = db ? sqlite3_system_errno(db) : 0;
  if (system) return system;
  return (rc & 0xff) == SQLITE_BUSY ? EBUSY : EIO;
}

// Opens the store's database. Without create a missing store fails with ENOENT; with create the
// settings folder and the database are made when missing. Returns 1, or 0 with *error set.
int OpenStoreDb(bool create, Db* db, long* error) {
  std::string path = RegistryDatabasePath();
  if (!create && !FileExists(path)) {
    *error = ENOENT;
    return 0;
  }
  if (create && !CreatePrivateFolders(SettingsFolder())) {
    *error = errno;
    return 0;
  }
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  db->reset(raw);
  if (rc != SQLITE_OK) {
    *error = StoreErrno(raw, rc);
    return 0;
  }
  sqlite3_busy_timeout(raw, 60000);
  // As the store's own connection: the write-ahead log keeps it consistent through a crash.
  sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return 1;
}

int HasTables(sqlite3* db) {
  Statement s = Prepare(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='reg_keys'");
  return s && sqlite3_step(s.get()) == SQLITE_ROW;
}

int KeyExists(sqlite3* db, const std::string& path) {
  Statement s = Prepare(db, "SELECT 1 FROM reg_keys WHERE path = ?1");
  if (!s) return 0;
  BindText(s.get(), 1, path);
  return sqlite3_step(s.get()) == SQLITE_ROW;
}

// Case-insensitive order of key paths, component by component, so that every key comes right
// after its parent and before its parent's next sibling.
bool KeyPathLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  for (;;) {
    size_t ea = a.find('\\', i), eb = b.find('\\', j);
    std::string ca = a.substr(i, ea == std::string::npos ? std::string::npos : ea - i);
    std::string cb = b.substr(j, eb == std::string::npos ? std::string::npos : eb - j);
    int c = strcasecmp(ca.c_str(), cb.c_str());
    if (c != 0) return c < 0;
    if (ea == std::string::npos || eb == std::string::npos)
      return ea == std::string::npos && eb != std::string::npos;
    i = ea + 1;
    j = eb + 1;
  }
}

// ---- Writing registration files.

std::string QuoteText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A REG_SZ can be written as quoted text when it is text and one terminating zero, without line
// breaks; anything else keeps its exact bytes as hex(1).
bool IsPlainText(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == '\0' || data[i] == '\r' || data[i] == '\n') return false;
  return true;
}

std::string ValueLine(const std::string& name, uint32_t type, const std::string& data) {
  std::string line = name.empty() ? "@=" : QuoteText(name) + "=";
  if (type == REG_SZ && IsPlainText(data)) return line + QuoteText(data.substr(0, data.size() - 1));
  if (type == REG_DWORD && data.size() == 4) {
    uint32_t v = static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8 |
                 static_cast<uint8_t>(data[2]) << 16 |
                 static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
    return line + FormatMsg("dword:%08x", {v});
  }
  line += type == REG_BINARY ? std::string("hex:") : FormatMsg("hex(%x):", {type});
  size_t width = line.size();
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(data[i]);
    line += kDigits[b >> 4];
    line += kDigits[b & 15];
    width += 2;
    if (i + 1 < data.size()) {
      line += ',';
      ++width;
      if (width >= kHexLineWidth) {
        line += "\\\r\n  ";
        width = 2;
      }
    }
  }
  return line;
}

// The text of the subtree at key_path, or 0 with *error set when the key is missing.
int ExportText(sqlite3* db, const std::string& key_path, std::string* text, long* error) {
  if (!HasTables(db) || !KeyExists(db, key_path)) {
    *error = ENOENT;
    return 0;
  }
  Statement keys = Prepare(db,
                           "SELECT path FROM reg_keys WHERE path = ?1"
                           " OR substr(path, 1, length(?1) + 1) = (?1 || '\\') COLLATE NOCASE");
  Statement values =
      Prepare(db, "SELECT name, type, data FROM reg_values WHERE key_path = ?1 ORDER BY rowid");
  if (!keys || !values) {
    *error = StoreErrno(db, SQLITE_ERROR);
    return 0;
  }
  BindText(keys.get(), 1, key_path);
  std::vector<std::string> paths;
  int rc;
  while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW)
    paths.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(keys.get(), 0)));
  if (rc != SQLITE_DONE) {
    *error = StoreErrno(db, rc);
    return 0;
  }
  std::sort(paths.begin(), paths.end(), KeyPathLess);
  *text = std::string(kHeader) + "\r\n\r\n";
  for (const std::string& path : paths) {
    *text += "[" + path + "]\r\n";
    sqlite3_reset(values.get());
    BindText(values.get(), 1, path);
    while ((rc = sqlite3_step(values.get())) == SQLITE_ROW) {
      std::string name(reinterpret_cast<const char*>(sqlite3_column_text(values.get(), 0)),
                       static_cast<size_t>(sqlite3_column_bytes(values.get(), 0)));
      uint32_t type = static_cast<uint32_t>(sqlite3_column_int64(values.get(), 1));
      const char* bytes = static_cast<const char*>(sqlite3_column_blob(values.get(), 2));
      std::string data(bytes ? bytes : "",
                       static_cast<size_t>(sqlite3_column_bytes(values.get(), 2)));
      *text += ValueLine(name, type, data) + "\r\n";
    }
    if (rc != SQLITE_DONE) {
      *error = StoreErrno(db, rc);
      return 0;
    }
    *text += "\r\n";
  }
  return 1;
}

// ---- Reading registration files.

struct RegOp {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  std::string key;
  std::string name;
  uint32_t type = 0;
  std::string data;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 1 to max_digits hex digits, the whole of text.
bool ParseHexNumber(const std::string& text, size_t max_digits, uint32_t* value) {
  if (text.empty() || text.size() > max_digits) return false;
  *value = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return false;
    *value = *value << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// A quoted text starting at text[*pos] (the opening quote), with \\ and \" unescaped; *pos ends
// after the closing quote.
bool ParseQuoted(const std::string& text, size_t* pos, std::string* out) {
  if (*pos >= text.size() || text[*pos] != '"') return false;
  out->clear();
  for (size_t i = *pos + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) return false;
      c = text[++i];
    }
    *out += c;
  }
  return false;
}

// Key and value names are text without control characters.
bool IsNameText(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
}

// A key path of the store: a root it holds, then non-empty components. The root is written the
// way the store writes it.
bool ParseKeyPath(const std::string& text, std::string* path) {
  if (!IsNameText(text)) return false;
  size_t end = text.find('\\');
  std::string root = text.substr(0, end);
  if (strcasecmp(root.c_str(), kCurrentUser) == 0)
    *path = kCurrentUser;
  else if (strcasecmp(root.c_str(), kClassesRoot) == 0)
    *path = kClassesRoot;
  else
    return false;
  if (end == std::string::npos) return true;
  std::string rest = text.substr(end);
  if (rest.back() == '\\' || rest.find("\\\\") != std::string::npos) return false;
  *path += rest;
  return true;
}

bool ParseData(const std::string& text, RegOp* op) {
  if (text == "-") {
    op->kind = RegOp::kDeleteValue;
    return true;
  }
  op->kind = RegOp::kSetValue;
  if (!text.empty() && text[0] == '"') {
    size_t pos = 0;
    if (!ParseQuoted(text, &pos, &op->data) || pos != text.size()) return false;
    op->type = REG_SZ;
    op->data += '\0';
    return true;
  }
  if (text.compare(0, 6, "dword:") == 0) {
    uint32_t v = 0;
    if (!ParseHexNumber(text.substr(6), 8, &v)) return false;
    op->type = REG_DWORD;
    op->data = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                static_cast<char>(v >> 24)};
    return true;
  }
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string kind = text.substr(0, colon);
  if (kind == "hex") {
    op->type = REG_BINARY;
  } else if (kind.size() > 5 && kind.compare(0, 4, "hex(") == 0 && kind.back() == ')') {
    if (!ParseHexNumber(kind.substr(4, kind.size() - 5), 8, &op->type)) return false;
  } else {
    return false;
  }
  std::string list = Trim(text.substr(colon + 1));
  op->data.clear();
  if (list.empty()) return true;
  for (size_t start = 0;;) {
    size_t comma = list.find(',', start);
    uint32_t byte = 0;
    if (!ParseHexNumber(Trim(list.substr(start, comma - start)), 2, &byte)) return false;
    op->data += static_cast<char>(byte);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Parses the whole file into operations. Returns 1, or 0 with the number of the first line that
// is not part of a registration file.
int ParseRegistrationFile(const std::string& text, std::vector<RegOp>* ops,
                          unsigned long* bad_line) {
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  if (!lines.empty() && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].erase(0, 3);
  bool header = false, in_key = false;
  std::string key;
  for (size_t i = 0; i < lines.size(); ++i) {
    *bad_line = i + 1;
    std::string line = Trim(lines[i]);
    // Hex data goes on over lines ending with a backslash.
    while (!line.empty() && line.back() == '\\' && (line[0] == '"' || line[0] == '@') &&
           i + 1 < lines.size()) {
      line.pop_back();
      line += Trim(lines[++i]);
    }
    if (line.empty() || line[0] == ';') continue;
    if (!header) {
      if (line != kHeader) return 0;
      header = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return 0;
      bool remove = line.size() > 2 && line[1] == '-';
      RegOp op{remove ? RegOp::kDeleteKey : RegOp::kCreateKey, "", "", 0, ""};
      if (!ParseKeyPath(line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2)), &op.key))
        return 0;
      in_key = !remove;
      key = op.key;
      ops->push_back(op);
      continue;
    }
    if (!in_key) return 0;
    RegOp op{RegOp::kSetValue, key, "", 0, ""};
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!ParseQuoted(line, &pos, &op.name) || op.name.empty() || !IsNameText(op.name)) {
      return 0;
    }
    size_t equals = line.find_first_not_of(" \t", pos);
    if (equals == std::string::npos || line[equals] != '=') return 0;
    if (!ParseData(Trim(line.substr(equals + 1)), &op)) return 0;
    ops->push_back(op);
  }
  if (!header) {
    *bad_line = 1;
    return 0;
  }
  return 1;
}

// Applies the operations inside the caller's transaction. Returns an SQLite result code.
int ApplyOps(sqlite3* db, const std::vector<RegOp>& ops) {
  Statement add_key = Prepare(db, "INSERT OR IGNORE INTO reg_keys(path) VALUES(?1)");
  Statement set_value = Prepare(db,
                                "INSERT OR REPLACE INTO reg_values(key_path, name, type, data)"
                                " VALUES(?1, ?2, ?3, ?4)");
  Statement delete_value = Prepare(db, "DELETE FROM reg_values WHERE key_path = ?1 AND name = ?2");
  Statement delete_values = Prepare(db,
                                    "DELETE FROM reg_values WHERE key_path = ?1 OR"
                                    " substr(key_path, 1, length(?1) + 1) = (?1 || '\\')"
                                    " COLLATE NOCASE");
  Statement delete_keys = Prepare(db,
                                  "DELETE FROM reg_keys WHERE path = ?1 OR"
                                  " substr(path, 1, length(?1) + 1) = (?1 || '\\')"
                                  " COLLATE NOCASE");
  if (!add_key || !set_value || !delete_value || !delete_values || !delete_keys)
    return sqlite3_errcode(db);
  auto run = [](sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  for (const RegOp& op : ops) {
    int rc = SQLITE_OK;
    switch (op.kind) {
      case RegOp::kCreateKey:
        // The key and every key above it, as the registry has no key without parents.
        for (size_t end = op.key.find('\\');; end = op.key.find('\\', end + 1)) {
          BindText(add_key.get(), 1, op.key.substr(0, end));
          if ((rc = run(add_key.get())) != SQLITE_OK || end == std::string::npos) break;
        }
        break;
      case RegOp::kDeleteKey:
        BindText(delete_values.get(), 1, op.key);
        rc = run(delete_values.get());
        if (rc == SQLITE_OK) {
          BindText(delete_keys.get(), 1, op.key);
          rc = run(delete_keys.get());
        }
        break;
      case RegOp::kSetValue:
        BindText(set_value.get(), 1, op.key);
        BindText(set_value.get(), 2, op.name);
        sqlite3_bind_int64(set_value.get(), 3, op.type);
        sqlite3_bind_blob(set_value.get(), 4, op.data.data(), static_cast<int>(op.data.size()),
                          SQLITE_TRANSIENT);
        rc = run(set_value.get());
        break;
      case RegOp::kDeleteValue:
        BindText(delete_value.get(), 1, op.key);
        BindText(delete_value.get(), 2, op.name);
        rc = run(delete_value.get());
        break;
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// ---- The view.

struct ViewSection {
  const char* name;
  std::vector<const char*> values;  // in reading order
};

const std::vector<ViewSection>& ViewSections() {
  static const std::vector<ViewSection> kSections = {
      {"General",
       {"LogFile", "KeyFile", "HlpFile", "ExeFile", "Limit LogFile Size", "Maximal LogFile Size"}},
      {"Encryption",
       {"Output Mode",
        "Logging Level",
        "Encryption Type",
        "Encryption Mode",
        "Encryption Order",
        "Compression Type",
        "Thread Level",
        "Wipe On Success",
        "Wipe Passes",
        "Write Zeros at last Pass",
        "Confirm Password",
        "Mode Replace",
        "Mode Overwrite",
        "Sort ListView",
        "Apply Filter",
        "Recurse Folder",
        "Show Key",
        "Confirm Cancel",
        "Confirm Wipe",
        "Wipe Subfolder",
        "Attributes Wipe",
        "Load List",
        "Save last Add Folder",
        "Convert to SFX",
        "Extension Name",
        "Archive Name",
        "Add Folder",
        "Temporary Folder",
        "ListFile"}},
      {"Decryption",
       {"Create Folder",
        "Restore FileTime",
        "Mode OverWrite",
        "Logging Level",
        "Thread Level",
        "Wipe On Success",
        "Wipe Passes",
        "Write Zeros at last Pass",
        "Confirm Password",
        "Restore Attributes",
        "Sort ListView",
        "Apply Filter",
        "Recurse Folder",
        "ShowKey",
        "Confirm Cancel",
        "Confirm Wipe",
        "Wipe Subfolder",
        "Attributes Wipe",
        "Load List",
        "Save last Add Folder",
        "Save last Output Folder",
        "Output Folder",
        "ListFile",
        "Add Folder",
        "Temporary Folder"}},
      {"Wipe",
       {"Logging Level", "Thread Level", "Wipe Passes", "Write Zeros at last Pass", "Confirm Wipe",
        "Wipe SubFolder", "Attributes Wipe", "Sort ListView", "Apply Filter", "Confirm Cancel",
        "Recurse SubFolder", "Load List", "Save last Add Folder", "ListFile", "Add Folder"}},
      {"Filter Attribute", {"All", "Attribute", "Exact"}},
      {"Filter Size", {"All", "Type", "Min", "Max", "At Least", "At Most"}},
      {"Filter Date", {"All", "Type", "From", "To", "Month", "Day"}},
      {"Filter Name", {"All", "Case Sensitive", "Apply On SubFolder", "Name"}},
      {"Passwords",
       {"Login Key", "Needs min Len", "Min Key Len", "Needs special Chars", "Min special Chars",
        "DES  ECB", "DES  CBC", "DES  IV", "DES3 ECB EDE", "DES3 CBC EDE", "DES3 ECB EEE",
        "DES3 CBC EEE", "BF   ECB", "BF   CBC", "BF   IV"}},
      {"UnInstall", {"Installed"}},
  };
  return kSections;
}

// Inserts node as the first child of parent, as the view's tree control does; returns it.
RegViewNode* InsertFirst(RegViewNode* parent, std::string text, bool is_value) {
  parent->children.insert(parent->children.begin(), RegViewNode{std::move(text), is_value, {}});
  return &parent->children.front();
}

// The "name = value" text of one value, or 0 when it cannot be read (reported).
int ValueText(RegKey& key, const SettingRow& row, std::string* text) {
  std::vector<uint8_t> buffer(kViewTextSize + 1, 0);
  uint32_t size = row.type == REG_SZ ? kViewTextSize : row.size;
  if (!QueryRegValue(key, row.name, buffer.data(), row.type, &size)) return 0;
  if (row.type == REG_SZ) {
    const char* chars = reinterpret_cast<const char*>(buffer.data());
    *text = FormatMsg("%s = %s", {row.name, std::string(chars, strnlen(chars, size))});
  } else if (row.type == REG_DWORD) {
    int32_t v = static_cast<int32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 |
                                     static_cast<uint32_t>(buffer[3]) << 24);
    *text = FormatMsg("%s = %ld", {row.name, static_cast<long>(v)});
  } else {
    SystemTime t = SystemTimeFromBytes(buffer.data());
    *text =
        FormatMsg("%s = %d %d %d %d %d %d %d %d", {row.name, t.year, t.month, t.day_of_week, t.day,
                                                   t.hour, t.minute, t.second, t.milliseconds});
  }
  return 1;
}

int InfoBox(unsigned id) {
  const char* text = LoadString(id);
  ShowMessage("Info", text ? text : "", kIconInfo);
  SetLastErrorCode(0);
  return 0;
}
}  // namespace

RegViewNode BuildRegistryView() {
  RegViewNode root{kCurrentUser, false, {}};
  RegViewNode* parent = &root;
  for (const char* name : {"Software", "Brindlecap GmbH", "Corvid 98", "CurrentVersion"})
    parent = InsertFirst(parent, name, false);
  // Sections that are missing stay empty without a message, so their existence is asked first.
  Db db;
  long error = 0;
  bool have_store = OpenStoreDb(false, &db, &error) && HasTables(db.get());
  for (const ViewSection& section : ViewSections()) {
    RegViewNode* node = InsertFirst(parent, section.name, false);
    if (!have_store || !KeyExists(db.get(), std::string(kProductKey) + "\\" + section.name))
      continue;
    RegKey key;
    if (!OpenRegKey(&key, kRegProduct, section.name)) continue;
    for (const char* value : section.values) {
      const SettingRow* row = FindSetting(section.name, value);
      std::string text;
      if (row && ValueText(key, *row, &text)) InsertFirst(node, text, true);
    }
  }
  return root;
}

int ExportRegistry(const std::string& file, const std::string& key_path) {
  static const char* const kOp = "ExportRegistry";
  Db db;
  long error = 0;
  std::string text;
  if (!OpenStoreDb(false, &db, &error) || !ExportText(db.get(), key_path, &text, &error))
    return ReportFailure(kOp, 2036, {key_path, error});
  db.reset();
  // The file holds the sealed keys and the login check value: readable by its owner only, also
  // when it replaces a file others could read.
  File out;
  if (!CreateFileWrite(file, &out, 0600) || !SetFileMode(file, 0600))
    return ReportFailure(kOp, 2000, {file, errno});
  if (WriteFile(out, text.data(), text.size()) != static_cast<long>(text.size()))
    return ReportFailure(kOp, 2001, {text.size(), errno});
  if (!out.Close()) return ReportFailure(kOp, 2001, {text.size(), errno});
  SetLastErrorCode(0);
  return 1;
}

int ImportRegistry(const std::string& file) {
  static const char* const kOp = "ImportRegistry";
  File in;
  if (!OpenFileRead(file, &in)) return ReportFailure(kOp, 2014, {file, errno});
  uint64_t size = 0;
  if (!GetFileSize(in, &size)) return ReportFailure(kOp, 2010, {errno});
  if (size > kMaxFileBytes) return ReportFailure(kOp, 2640, {file, 1});
  std::string text(static_cast<size_t>(size), '\0');
  long got = ReadFile(in, text.data(), text.size());
  if (got < 0) return ReportFailure(kOp, 2007, {text.size(), errno});
  text.resize(static_cast<size_t>(got));
  in.Close();

  std::vector<RegOp> ops;
  unsigned long bad_line = 0;
  if (!ParseRegistrationFile(text, &ops, &bad_line))
    return ReportFailure(kOp, 2640, {file, bad_line});
  if (ops.empty()) {
    SetLastErrorCode(0);
    return 1;
  }
  Db db;
  long error = 0;
  if (!OpenStoreDb(true, &db, &error)) return ReportFailure(kOp, 2034, {ops[0].key, error});
  // A new store gets the write-ahead log, as the store's own routines give it; the journal mode
  // cannot change inside a transaction.
  bool new_store = !HasTables(db.get());
  if (new_store) sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  int rc = sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    if (new_store) rc = CreateRegistryTables(db.get());
    if (rc == SQLITE_OK) rc = ApplyOps(db.get(), ops);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      error = StoreErrno(db.get(), rc);
      sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
  } else {
    error = StoreErrno(db.get(), rc);
  }
  if (rc != SQLITE_OK) return ReportFailure(kOp, 2034, {ops[0].key, error});
  SetLastErrorCode(0);
  return 1;
}

int ProbeRegValue(const std::string& section, const char* name, std::string* data) {
  Db db;
  long error = 0;
  std::string path = std::string(kProductKey) + "\\" + section;
  if (!OpenStoreDb(false, &db, &error) || !HasTables(db.get()) || !KeyExists(db.get(), path))
    return -1;
  Statement s = Prepare(db.get(), "SELECT data FROM reg_values WHERE key_path = ?1 AND name = ?2");
  if (!s) return -1;
  BindText(s.get(), 1, path);
  BindText(s.get(), 2, name);
  if (sqlite3_step(s.get()) != SQLITE_ROW) return 0;
  const char* bytes = static_cast<const char*>(sqlite3_column_blob(s.get(), 0));
  data->assign(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
  return 1;
}

int OnExport(const std::string& file, bool keys_only) {
  if (file.empty()) return InfoBox(1720);
  if (!ExportRegistry(file, keys_only ? kExportKeysOnlyKey : kExportCompanyKey)) return 0;
  InfoBox(1932);
  return 1;
}

int OnImport(const std::string& file) {
  if (file.empty()) return InfoBox(1934);
  return ImportRegistry(file);
}
