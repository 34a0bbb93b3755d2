// The registry view, and REGEDIT4 registration files written from and merged into the store.
// Export and import work on the store's two tables (keys by full path, typed values); a whole
// import is one transaction.
#include "regfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "database.h"
#include "file.h"
#include "filemode.h"
#include "host.h"
#include "registry.h"
#include "settings_table.h"
#include "status.h"
#include "string_table.h"

namespace crv {

namespace {
// The first line ExportText writes, and the first line other than blanks and ';' comments that
// ParseRegistrationFile accepts.
constexpr const char* kHeader = "REGEDIT4";
// ParseKeyPath accepts only these two roots, matched case-insensitively and rewritten in this
// spelling.
constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";
constexpr const char* kClassesRoot = "HKEY_CLASSES_ROOT";
// Each section's key is this path, a backslash and the section name, as BuildRegistryView,
// SectionExists and ProbeRegValue build it.
constexpr const char* kProductKey =
    "HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion";
// ImportRegistry checks the size before reading the whole file into memory at once; 64 << 20 is
// 67,108,864 bytes.
constexpr size_t kMaxFileBytes = 64u << 20;  // far beyond any export of the store
// ValueLine breaks a hex list after a comma once the output line has reached this many characters.
constexpr size_t kHexLineWidth = 76;
// ValueText passes this as the size of a text value; its buffer is one byte longer and
// zero-filled.
constexpr uint32_t kViewTextSize = PATH_MAX;

// Case-insensitive order of key paths, component by component, so that every key comes right
// after its parent and before its parent's next sibling.
bool KeyPathLess(const std::string& a, const std::string& b) {
  // i and j are the starts of the current components of a and b.
  size_t i = 0, j = 0;
  for (;;) {
    size_t ea = a.find('\\', i), eb = b.find('\\', j);
    std::string ca = a.substr(i, ea == std::string::npos ? std::string::npos : ea - i);
    std::string cb = b.substr(j, eb == std::string::npos ? std::string::npos : eb - j);
    // Comparing whole components keeps children next to their parent: for "K\x" and "K x", "K" is
    // a prefix of "K x" and sorts first, whereas a whole-string compare would put the blank (0x20)
    // before the backslash (0x5C).
    int c = strcasecmp(ca.c_str(), cb.c_str());
    if (c != 0) return c < 0;
    // All components so far are equal; the path that has ended is the ancestor and comes first,
    // and two equal paths are not less.
    if (ea == std::string::npos || eb == std::string::npos)
      return ea == std::string::npos && eb != std::string::npos;
    i = ea + 1;
    j = eb + 1;
  }
}

// ---- Writing registration files.

std::string QuoteText(const std::string& text) {
  // Only backslash and quote get a backslash before them, the two escapes ParseQuoted undoes: a"b
  // becomes "a\"b".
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
  // An empty value, or one without a final zero, has no terminator to drop.
  if (data.empty() || data.back() != '\0') return false;
  // Only the last byte may be zero; a zero or line break inside would not survive the quoted form.
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] == '\0' || data[i] == '\r' || data[i] == '\n') return false;
  return true;
}

std::string ValueLine(const std::string& name, uint32_t type, const std::string& data) {
  // An empty name is the key's default value, written @, which ParseRegistrationFile reads back as
  // an empty name.
  std::string line = name.empty() ? "@=" : QuoteText(name) + "=";
  // The terminating zero is dropped here and added again by ParseData, so the stored bytes survive
  // the round trip.
  if (type == REG_SZ && IsPlainText(data)) return line + QuoteText(data.substr(0, data.size() - 1));
  // Only exactly four bytes make a dword; they are little-endian, so 01 02 00 00 becomes
  // "dword:00000201".
  if (type == REG_DWORD && data.size() == 4) {
    // The top byte is widened to 32 bits before shifting by 24, so its high bit cannot reach an
    // int's sign bit.
    uint32_t v = static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8 |
                 static_cast<uint8_t>(data[2]) << 16 |
                 static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
    return line + FormatMsg("dword:%08x", {v});
  }
  // Every other case, including REG_SZ that is not plain text, gets its type in hex: type 1 gives
  // "hex(1):".
  line += type == REG_BINARY ? std::string("hex:") : FormatMsg("hex(%x):", {type});
  // width counts the characters on the current output line, the prefix included.
  size_t width = line.size();
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(data[i]);
    line += kDigits[b >> 4];
    line += kDigits[b & 15];
    width += 2;
    // A break only ever follows a comma, so a continued line ends in a backslash that
    // ParseRegistrationFile joins with the next.
    if (i + 1 < data.size()) {
      line += ',';
      ++width;
      if (width >= kHexLineWidth) {
        // The continuation starts with two blanks, so width restarts at 2.
        line += "\\\r\n  ";
        width = 2;
      }
    }
  }
  // Empty data leaves only the prefix, such as "hex:", which ParseData reads back as zero bytes.
  return line;
}

// The text of the subtree at key_path, or 0 with *error set (ENOENT when the key is missing).
int ExportText(Database& db, const std::string& key_path, std::string* text, long* error) {
  bool exists = false;
  // A store without tables, a missing key and a failed lookup are all reported as ENOENT.
  if (!db.HasSchema() || db.KeyExists(key_path, &exists) != 0 || !exists) {
    *error = ENOENT;
    return 0;
  }
  // The key and its whole subtree; comparing against the path plus a backslash matches whole
  // components only, so "A\B" does not take in "A\BC".
  Database::Statement keys(db,
                           "SELECT path FROM reg_keys WHERE path = ?1"
                           " OR substr(path, 1, length(?1) + 1) = (?1 || '\\') COLLATE NOCASE");
  Database::Statement values(
      db, "SELECT name, type, data FROM reg_values WHERE key_path = ?1 ORDER BY rowid");
  // A failure of either preparation becomes an errno; the key statement's is checked first.
  int rc = keys.prepared() != SQLITE_OK ? keys.prepared() : values.prepared();
  if (rc != SQLITE_OK) {
    *error = db.ErrorOf(rc);
    return 0;
  }
  keys.BindText(1, key_path);
  // Paths are collected before ordering, since the ordering is done in C++ with KeyPathLess.
  std::vector<std::string> paths;
  while ((rc = keys.Step()) == SQLITE_ROW) paths.push_back(keys.Bytes(0));
  if (rc != SQLITE_DONE) {
    *error = db.ErrorOf(rc);
    return 0;
  }
  // Each key is followed by its subkeys, so a parent is always written before its children.
  std::sort(paths.begin(), paths.end(), KeyPathLess);
  *text = std::string(kHeader) + "\r\n\r\n";
  for (const std::string& path : paths) {
    *text += "[" + path + "]\r\n";
    // Reset drops the previous key's binding, so the path is bound again for every key.
    values.Reset();
    values.BindText(1, path);
    while ((rc = values.Step()) == SQLITE_ROW) {
      // Columns are 0 name, 1 type and 2 data, in the order of the SELECT.
      uint32_t type = static_cast<uint32_t>(values.Int(1));
      *text += ValueLine(values.Bytes(0), type, values.Bytes(2)) + "\r\n";
    }
    if (rc != SQLITE_DONE) {
      *error = db.ErrorOf(rc);
      return 0;
    }
    *text += "\r\n";
  }
  return 1;
}

// ---- Reading registration files.

struct RegOp {
  // What a line asks for: [key] creates, [-key] deletes a subtree, name=data sets and name=-
  // deletes a value.
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  std::string key;
  std::string name;
  // type and data are used only by kSetValue; data holds the exact stored bytes, a text's final
  // zero included.
  uint32_t type = 0;
  std::string data;
};

// Returns -1 for anything that is not a hex digit of either case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 1 to max_digits hex digits, the whole of text.
bool ParseHexNumber(const std::string& text, size_t max_digits, uint32_t* value) {
  // max_digits bounds the result: 8 digits fit 32 bits and 2 fit a byte. No sign, prefix or blank
  // is allowed, so "1a" gives 26 and " 1a" fails.
  if (text.empty() || text.size() > max_digits) return false;
  *value = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return false;
    *value = *value << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

// Only blanks and tabs are trimmed; CR was already removed when the lines were split.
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
      // Any other backslash, or one at the end, rejects the text, so only what QuoteText writes is
      // read back.
      if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) return false;
      c = text[++i];
    }
    *out += c;
  }
  // The text ended before a closing quote.
  return false;
}

// Key and value names are text without control characters.
bool IsNameText(const std::string& text) {
  // Tab is allowed; bytes at or above 0x80 pass as well.
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
}

// A key path of the store: a root it holds, then non-empty components. The root is written the
// way the store writes it.
bool ParseKeyPath(const std::string& text, std::string* path) {
  if (!IsNameText(text)) return false;
  size_t end = text.find('\\');
  // With no backslash, end is npos and the whole text is the root.
  std::string root = text.substr(0, end);
  // "hkey_current_user\Software" is stored as "HKEY_CURRENT_USER\Software".
  if (strcasecmp(root.c_str(), kCurrentUser) == 0)
    *path = kCurrentUser;
  else if (strcasecmp(root.c_str(), kClassesRoot) == 0)
    *path = kClassesRoot;
  else
    return false;
  if (end == std::string::npos) return true;
  std::string rest = text.substr(end);
  // rest begins with its separator; a trailing or doubled backslash would make an empty component.
  if (rest.back() == '\\' || rest.find("\\\\") != std::string::npos) return false;
  *path += rest;
  return true;
}

bool ParseData(const std::string& text, RegOp* op) {
  // A lone "-" deletes the value; type and data stay unused.
  if (text == "-") {
    op->kind = RegOp::kDeleteValue;
    return true;
  }
  op->kind = RegOp::kSetValue;
  if (!text.empty() && text[0] == '"') {
    size_t pos = 0;
    // The closing quote must end the data; the zero added below matches how ValueLine expects
    // REG_SZ to be stored.
    if (!ParseQuoted(text, &pos, &op->data) || pos != text.size()) return false;
    op->type = REG_SZ;
    op->data += '\0';
    return true;
  }
  // 1 to 8 hex digits stored as four little-endian bytes: "dword:10" gives 10 00 00 00.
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
  // An empty list is a zero-length value, stored as an empty blob.
  if (list.empty()) return true;
  for (size_t start = 0;;) {
    // Without a further comma the count runs past the end, and substr takes the rest of the list.
    size_t comma = list.find(',', start);
    uint32_t byte = 0;
    // Each item is one or two hex digits after trimming, so ",," or a trailing comma makes an
    // empty item and fails.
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
  // Running while start <= size makes text ending in a newline give a final empty line, and empty
  // text give one empty line.
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // A UTF-8 byte order mark at the start is dropped.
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
      // After trimming, the line must equal the header exactly.
      if (line != kHeader) return 0;
      header = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return 0;
      // "[-" marks a deletion; "[-]" leaves an empty path, which ParseKeyPath rejects.
      bool remove = line.size() > 2 && line[1] == '-';
      RegOp op{remove ? RegOp::kDeleteKey : RegOp::kCreateKey, "", "", 0, ""};
      if (!ParseKeyPath(line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2)), &op.key))
        return 0;
      // After a deleted key, value lines fail until the next created key.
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
    // Blanks may stand between the name and '='.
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
int ApplyOps(Database& db, const std::vector<RegOp>& ops) {
  // OR IGNORE leaves keys that already exist as they are.
  Database::Statement add_key(db, "INSERT OR IGNORE INTO reg_keys(path) VALUES(?1)");
  Database::Statement set_value(db,
                                "INSERT OR REPLACE INTO reg_values(key_path, name, type, data)"
                                " VALUES(?1, ?2, ?3, ?4)");
  Database::Statement delete_value(db, "DELETE FROM reg_values WHERE key_path = ?1 AND name = ?2");
  Database::Statement delete_values(db,
                                    "DELETE FROM reg_values WHERE key_path = ?1 OR"
                                    " substr(key_path, 1, length(?1) + 1) = (?1 || '\\')"
                                    " COLLATE NOCASE");
  Database::Statement delete_keys(db,
                                  "DELETE FROM reg_keys WHERE path = ?1 OR"
                                  " substr(path, 1, length(?1) + 1) = (?1 || '\\')"
                                  " COLLATE NOCASE");
  // Every statement is prepared before the first operation, so a preparation failure returns
  // before the store changes.
  for (const Database::Statement* s :
       {&add_key, &set_value, &delete_value, &delete_values, &delete_keys})
    if (s->prepared() != SQLITE_OK) return s->prepared();
  // Each statement runs once and is reset for the next operation; SQLITE_DONE becomes SQLITE_OK.
  auto run = [](Database::Statement& s) {
    int rc = s.Step();
    s.Reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  for (const RegOp& op : ops) {
    int rc = SQLITE_OK;
    switch (op.kind) {
      case RegOp::kCreateKey:
        // The key and every key above it, as the registry has no key without parents.
        for (size_t end = op.key.find('\\');; end = op.key.find('\\', end + 1)) {
          add_key.BindText(1, op.key.substr(0, end));
          if ((rc = run(add_key)) != SQLITE_OK || end == std::string::npos) break;
        }
        break;
      case RegOp::kDeleteKey:
        // The subtree's values go before its keys.
        delete_values.BindText(1, op.key);
        rc = run(delete_values);
        if (rc == SQLITE_OK) {
          delete_keys.BindText(1, op.key);
          rc = run(delete_keys);
        }
        break;
      // A parsed value always follows the creation of its key, since value lines are accepted only
      // after one.
      case RegOp::kSetValue:
        set_value.BindText(1, op.key);
        set_value.BindText(2, op.name);
        set_value.BindInt(3, op.type);
        set_value.BindBlob(4, op.data.data(), op.data.size());
        rc = run(set_value);
        break;
      case RegOp::kDeleteValue:
        delete_value.BindText(1, op.key);
        delete_value.BindText(2, op.name);
        rc = run(delete_value);
        break;
    }
    // The first failure stops the run; the caller's transaction then ends without a commit.
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// ---- The view.

struct ViewSection {
  const char* name;
  std::vector<const char*> values;  // in reading order
};

// Built once, on first call; InsertFirst places each later section and value before the earlier
// ones in the view.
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
  // The new node goes to the front of parent's children.
  parent->children.insert(parent->children.begin(), RegViewNode{std::move(text), is_value, {}});
  return &parent->children.front();
}

// The "name = value" text of one value, or 0 when it cannot be read (reported).
int ValueText(Context& ctx, RegKey& key, const SettingRow& row, std::string* text) {
  // The buffer is one byte longer than any size passed, so its last byte stays zero.
  std::vector<uint8_t> buffer(kViewTextSize + 1, 0);
  // Text is read up to kViewTextSize bytes; other types take the size their table row gives.
  uint32_t size = row.type == REG_SZ ? kViewTextSize : row.size;
  if (!QueryRegValue(ctx, key, row.name, buffer.data(), row.type, &size)) return 0;
  if (row.type == REG_SZ) {
    const char* chars = reinterpret_cast<const char*>(buffer.data());
    *text = FormatMsg("%s = %s", {row.name, std::string(chars, strnlen(chars, size))});
  } else if (row.type == REG_DWORD) {
    // Four little-endian bytes shown signed, so ff ff ff ff shows as -1.
    int32_t v = static_cast<int32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 |
                                     static_cast<uint32_t>(buffer[3]) << 24);
    *text = FormatMsg("%s = %ld", {row.name, static_cast<long>(v)});
  } else {
    // Any other type is shown as a SystemTime, its eight fields in order.
    SystemTime t = SystemTimeFromBytes(buffer.data());
    *text =
        FormatMsg("%s = %d %d %d %d %d %d %d %d", {row.name, t.year, t.month, t.day_of_week, t.day,
                                                   t.hour, t.minute, t.second, t.milliseconds});
  }
  return 1;
}

// Always returns 0 after showing the text, so a caller can return its result as a failure.
int InfoBox(Context& ctx, unsigned id) {
  const char* text = LoadString(id);
  ShowMessage(ctx, "Info", text ? text : "", kIconInfo);
  SetLastErrorCode(0);
  return 0;
}

// Whether the section of the product tree exists, asked without a message.
bool SectionExists(Database& db, const std::string& section) {
  bool exists = false;
  return db.HasSchema() && db.KeyExists(std::string(kProductKey) + "\\" + section, &exists) == 0 &&
         exists;
}
}  // namespace

RegViewNode BuildRegistryView(Context& ctx) {
  RegViewNode root{kCurrentUser, false, {}};
  RegViewNode* parent = &root;
  for (const char* name : {"Software", "Brindlecap GmbH", "Corvid 98", "CurrentVersion"})
    parent = InsertFirst(parent, name, false);
  // Sections that are missing stay empty without a message, so their existence is asked first.
  long error = 0;
  // Without create, a missing store gives no connection, and every section stays an empty node.
  std::shared_ptr<Database> db = OpenStore(false, &error);
  for (const ViewSection& section : ViewSections()) {
    RegViewNode* node = InsertFirst(parent, section.name, false);
    if (!db || !SectionExists(*db, section.name)) continue;
    RegKey key;
    // A section whose key cannot be opened stays empty.
    if (!OpenRegKey(ctx, &key, kRegProduct, section.name)) continue;
    for (const char* value : section.values) {
      const SettingRow* row = FindSetting(section.name, value);
      std::string text;
      // Values without a table row, or unreadable ones (ValueText reports them), are left out.
      if (row && ValueText(ctx, key, *row, &text)) InsertFirst(node, text, true);
    }
  }
  return root;
}

int ExportRegistry(Context& ctx, const std::string& file, const std::string& key_path) {
  static const char* const kOp = "ExportRegistry";
  long error = 0;
  std::string text;
  std::shared_ptr<Database> db = OpenStore(false, &error);
  if (!db || !ExportText(*db, key_path, &text, &error))
    return ReportFailure(ctx, kOp, 2036, {key_path, error});
  db.reset();
  // The file holds the sealed keys and the login check value: readable by its owner only, also
  // when it replaces a file others could read.
  File out;
  if (!CreateFileWrite(file, &out, 0600) || !SetFileMode(file, 0600))
    return ReportFailure(ctx, kOp, 2000, {file, errno});
  // A short write counts as a failure.
  if (WriteFile(out, text.data(), text.size()) != static_cast<long>(text.size()))
    return ReportFailure(ctx, kOp, 2001, {text.size(), errno});
  if (!out.Close()) return ReportFailure(ctx, kOp, 2001, {text.size(), errno});
  SetLastErrorCode(0);
  return 1;
}

int ImportRegistry(Context& ctx, const std::string& file) {
  static const char* const kOp = "ImportRegistry";
  File in;
  if (!OpenFileRead(file, &in)) return ReportFailure(ctx, kOp, 2014, {file, errno});
  uint64_t size = 0;
  if (!GetFileSize(in, &size)) return ReportFailure(ctx, kOp, 2010, {errno});
  // The size is checked before the buffer is allocated.
  if (size > kMaxFileBytes) return ReportFailure(ctx, kOp, 2640, {file, 1});
  std::string text(static_cast<size_t>(size), '\0');
  long got = ReadFile(in, text.data(), text.size());
  if (got < 0) return ReportFailure(ctx, kOp, 2007, {text.size(), errno});
  // The text is cut to the bytes actually read.
  text.resize(static_cast<size_t>(got));
  in.Close();

  std::vector<RegOp> ops;
  unsigned long bad_line = 0;
  // The whole file is parsed before the store is opened, so a bad line changes nothing.
  if (!ParseRegistrationFile(text, &ops, &bad_line))
    return ReportFailure(ctx, kOp, 2640, {file, bad_line});
  // A file holding only the header changes nothing and neither opens nor creates the store.
  if (ops.empty()) {
    SetLastErrorCode(0);
    return 1;
  }
  long error = 0;
  std::shared_ptr<Database> db = OpenStore(true, &error);
  // The first operation is always a key's, since value lines need one, so ops[0].key is the first
  // key the file names.
  if (!db) return ReportFailure(ctx, kOp, 2034, {ops[0].key, error});
  bool failed = false;
  {
    // The transaction ends at the closing brace, rolled back unless committed, and frees the
    // connection before any failure is reported.
    Database::Transaction t(*db);
    int rc = t.begun();
    if (rc == SQLITE_OK) rc = ApplyOps(*db, ops);
    if (rc == SQLITE_OK) rc = t.Commit();
    if (rc != SQLITE_OK) {
      failed = true;
      error = db->ErrorOf(rc);
    }
  }
  if (failed) return ReportFailure(ctx, kOp, 2034, {ops[0].key, error});
  SetLastErrorCode(0);
  return 1;
}

// -1 when the store, section or statement is missing, 0 when the value is not found, 1 with its
// bytes in *data.
int ProbeRegValue(const std::string& section, const char* name, std::string* data) {
  long error = 0;
  std::shared_ptr<Database> db = OpenStore(false, &error);
  if (!db || !SectionExists(*db, section)) return -1;
  Database::Statement s(*db, "SELECT data FROM reg_values WHERE key_path = ?1 AND name = ?2");
  if (s.prepared() != SQLITE_OK) return -1;
  s.BindText(1, std::string(kProductKey) + "\\" + section);
  s.BindText(2, name);
  // Any step result other than a row counts as not found.
  if (s.Step() != SQLITE_ROW) return 0;
  *data = s.Bytes(0);
  return 1;
}

int OnExport(Context& ctx, const std::string& file, bool keys_only) {
  if (file.empty()) return InfoBox(ctx, 1720);
  // keys_only chooses which of the two keys is exported.
  if (!ExportRegistry(ctx, file, keys_only ? kExportKeysOnlyKey : kExportCompanyKey)) return 0;
  InfoBox(ctx, 1932);
  return 1;
}

int OnImport(Context& ctx, const std::string& file) {
  // With no file name, InfoBox shows a message and returns 0.
  if (file.empty()) return InfoBox(ctx, 1934);
  return ImportRegistry(ctx, file);
}

}  // namespace crv
