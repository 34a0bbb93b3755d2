// Start-up procedures of the settings: per-user check, first-run set-up, login and loading.
#include "startup.h"

#include <cstring>
#include <string>

#include "file_classes.h"
#include "host.h"
#include "lock.h"
#include "login.h"
#include "regfile.h"
#include "registry.h"
#include "settings_table.h"
#include "status.h"
#include "user_folders.h"

namespace crv {

namespace {
constexpr const char* kFirstRunCancelled =
    "No login password was chosen. Corvid 98 needs one before its first start and ends now.";

// The bytes a row's value is stored as, from settings.
std::string RowBytes(const SettingRow& row, const Settings& settings) {
  SettingField field = row.field(const_cast<Settings&>(settings));  // only read
  if (auto* number = std::get_if<uint32_t*>(&field)) {
    uint32_t v = **number;
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
  }
  if (auto* text = std::get_if<std::string*>(&field)) return **text + '\0';
  std::array<uint8_t, 16> bytes = SystemTimeBytes(*std::get<SystemTime*>(field));
  return std::string(bytes.begin(), bytes.end());
}

// The sections in the order the load reads them.
constexpr const char* kLoadOrder[] = {"Passwords",   "General",     "Encryption",
                                      "Decryption",  "Wipe",        "Filter Name",
                                      "Filter Date", "Filter Size", "Filter Attribute"};

bool FallsBackToDefault(const SettingRow& row) {
  return std::strcmp(row.section, "General") == 0 &&
         (std::strcmp(row.name, "HlpFile") == 0 || std::strcmp(row.name, "ExeFile") == 0);
}
}  // namespace

int CheckPerUserInstall(Context& ctx) {
  const std::string folder = SettingsFolder();
  const std::string lock_path = folder + "/peruser.lock";
  // A first run that succeeded is checked once more; a marker that still cannot be read then
  // fails the start rather than setting the user up again and again.
  for (int pass = 0; pass < 2; ++pass) {
    FileLock lock;
    if (!CreatePrivateFolders(folder) || !LockFileExclusive(lock_path, &lock))
      return ReportFailure(ctx, "CheckPerUserInstall", 2000, {lock_path, errno});
    std::string installed;
    if (ProbeRegValue("UnInstall", "Installed", &installed) == 1 && installed.size() <= 4) {
      SetLastErrorCode(0);
      return 1;
    }
    if (pass == 1) break;
    g_first_run = true;
    if (!FirstRunSetup(ctx)) return 0;
  }
  return 0;
}

int FirstRunSetup(Context& ctx) {
  if (!FirstRunLoginDialog(ctx)) {
    ShowMessage(ctx, "FirstRunSetup()", kFirstRunCancelled, kIconQuestion);
    SetLastErrorCode(2581);
    return 0;
  }
  RegKey key;
  std::string section;
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    if (section != row.section) {
      section = row.section;
      if (!CreateRegKey(ctx, &key, kRegProduct, section)) return 0;
    }
    if (row.sealed) {
      // The check value and the default keys, sealed under the new password, in one go at the
      // first of their rows.
      if (std::strcmp(row.name, "Login Key") == 0 &&
          !WriteSealedKeySet(ctx, key, g_login_block, DefaultKeySet()))
        return 0;
      continue;
    }
    std::string bytes = RowBytes(row, g_default_settings);
    if (!SetRegValue(ctx, key, row.name, bytes.data(), row.type,
                     static_cast<uint32_t>(bytes.size())))
      return 0;
  }
  // Per-user registration needs no rights: it always runs.
  return RegisterFileClasses(ctx);
}

int LoginAndLoadSettings(Context& ctx) {
  if (!ReadStoredCheckValue(ctx, &g_stored_check_value)) return 0;
  if (!g_first_run) LoginDialog(ctx);
  if (!g_logged_in) {
    LoadDefaultSettings();
    SetLastErrorCode(0);
    return 1;
  }
  return LoadSettings(ctx);
}

int LoadSettings(Context& ctx) {
  Settings loaded = g_default_settings;
  for (const char* section : kLoadOrder) {
    RegKey key;
    if (!OpenRegKey(ctx, &key, kRegProduct, section)) return 0;
    for (size_t i = 0; i < kSettingRowCount; ++i) {
      const SettingRow& row = kSettingRows[i];
      if (std::strcmp(row.section, section) != 0 || row.sealed) continue;
      if (!QuerySetting(ctx, key, row, &loaded) && !FallsBackToDefault(row)) return 0;
    }
    if (std::strcmp(section, "Passwords") == 0) {
      KeySet keys;
      if (!LoadKeySet(ctx, g_login_block, &keys)) return 0;
      for (size_t slot = 0; slot < kKeySetSize; ++slot) loaded.passwords.keys[slot] = keys[slot];
      WipeKeySet(&keys);
      loaded.passwords.login_key = g_stored_check_value;
    }
  }
  loaded.installed = 1;
  g_settings = loaded;
  SetLastErrorCode(0);
  return 1;
}

}  // namespace crv
