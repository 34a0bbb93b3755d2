// The registry view (a read-only tree of the user's settings) and registration files: export of
// a subtree as a REGEDIT4 file and the merge of such a file into the store.
#pragma once
#include <string>
#include <vector>

#include "job.h"

namespace crv {

// The subtrees the export page offers: the sealed keys with the check value and the policy, or
// the whole company key.
constexpr const char* kExportKeysOnlyKey =
    "HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion\\Passwords";
constexpr const char* kExportCompanyKey = "HKEY_CURRENT_USER\\Software\\Brindlecap GmbH";

// One node of the view: a key or section, or a value with its "name = value" text. Children are
// in display order (each node is put first under its parent, so the reverse of reading order).
struct RegViewNode {
  std::string text;
  bool is_value = false;  // value nodes carry their own images
  std::vector<RegViewNode> children;
};

// The tree of the view: "HKEY_CURRENT_USER" down to "CurrentVersion", the sections below it and
// their values. A missing section stays an empty node without a message; a value that cannot be
// read is reported (2037) and left out.
RegViewNode BuildRegistryView(Context& ctx);

// Writes the key at key_path (a full path from its root) and every key below it, with their
// values, to file as a REGEDIT4 registration file (CR LF lines). Returns 1, or 0 after reporting
// 2036 (no such key), 2000 or 2001.
int ExportRegistry(Context& ctx, const std::string& file, const std::string& key_path);

// Merges a REGEDIT4 registration file into the store in one transaction: its keys are created,
// its values written ("name"=- and [-key] remove them); nothing else changes. A file that cannot
// be read whole is reported (2014, 2007, or 2640 with the first bad line) and changes nothing.
// Returns 1, or 0 after reporting.
int ImportRegistry(Context& ctx, const std::string& file);

// A look at the product tree without any message, for the start-up's check of the per-user
// marker: the bytes of value name of section in *data. Returns 1 when read, 0 when the section
// exists without that value, -1 when the section or the store is missing or unreadable.
int ProbeRegValue(const std::string& section, const char* name, std::string* data);

// The export page's "Export": an empty name shows 1720 in an information box; else the file of
// the "Passwords" section (keys_only) or of the company key, then 1932. Returns 1 when exported.
int OnExport(Context& ctx, const std::string& file, bool keys_only);
// The import page's "Import": an empty name shows 1934 in an information box; else the merge.
// Returns 1 when imported.
int OnImport(Context& ctx, const std::string& file);

}  // namespace crv
