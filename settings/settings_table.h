// The settings: one table of every value of the store (section, name, type, default), the current
// settings that the rest of the system reads, and the built-in defaults.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "job.h"
#include "registry.h"
#include "secure.h"

namespace crv {

// A date and time as the store keeps it: eight 16-bit fields, little-endian, 16 bytes.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day_of_week = 0;  // 0 Sunday
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
  bool operator==(const SystemTime&) const = default;
};

struct GeneralSettings {
  std::string help_file;
  std::string exe_file;
  std::string key_file;
  std::string log_file;
  uint32_t login_key_changed = 0;
  uint32_t max_log_size_kb = 0;
  uint32_t limit_log_size = 0;
};

// Encryption, Decryption and Wipe share this record; each section's rows name the fields it
// stores. "Mode Overwrite" means 0 ask, 1 add, 2 overwrite for Encryption and 0 ask, 1 never,
// 2 always, 3 newer, 4 older for Decryption.
struct OperationSettings {
  std::string extension_name;
  std::string archive_name;
  std::string add_folder;
  std::string temp_folder;
  std::string list_file;
  std::string output_folder;
  uint32_t output_mode = 0;
  uint32_t logging_level = 0;
  uint32_t encryption_type = 0;
  uint32_t encryption_mode = 0;
  uint32_t encryption_order = 0;
  uint32_t compression_type = 0;
  uint32_t thread_level = 0;
  uint32_t wipe_on_success = 0;
  uint32_t wipe_passes = 0;
  uint32_t write_zeros = 0;
  uint32_t confirm_password = 0;
  uint32_t mode_replace = 0;
  uint32_t mode_overwrite = 0;
  uint32_t sort_list = 0;
  uint32_t apply_filter = 0;
  uint32_t recurse_folder = 0;
  uint32_t show_key = 0;
  uint32_t confirm_cancel = 0;
  uint32_t confirm_wipe = 0;
  uint32_t wipe_subfolder = 0;
  uint32_t attributes_wipe = 0;
  uint32_t load_list = 0;
  uint32_t save_add_folder = 0;
  uint32_t save_output_folder = 0;
  uint32_t convert_sfx = 0;
  uint32_t create_folder = 0;
  uint32_t restore_file_time = 0;
  uint32_t restore_attributes = 0;
};

// Slots of the key set, in the order in which the store's values are re-sealed.
enum KeySlot {
  kSlotDesEcb,
  kSlotDesCbc,
  kSlotDesIv,
  kSlotDes3EcbEde,
  kSlotDes3CbcEde,
  kSlotDes3EcbEee,
  kSlotDes3CbcEee,
  kSlotBfIv,
  kSlotBfEcb,
  kSlotBfCbc,
  kKeySlots
};

struct PasswordSettings {
  uint32_t needs_min_len = 0;
  uint32_t min_key_len = 0;
  uint32_t needs_special_chars = 0;
  uint32_t min_special_chars = 0;
  std::string login_key;  // login check value, 32 hex digits
  // Key set as upper-case hex text; the store holds these sealed under the login's master key.
  std::array<Secret, kKeySlots> keys;
};

// The stored filter set.
struct FilterSettings {
  std::string name;
  uint32_t name_all = 0;
  uint32_t case_sensitive = 0;
  uint32_t apply_on_subfolder = 0;
  uint32_t date_all = 0;
  uint32_t date_type = 0;
  SystemTime date_from;
  SystemTime date_to;
  uint32_t months = 0;
  uint32_t days = 0;
  uint32_t size_all = 0;
  uint32_t size_type = 0;
  uint32_t size_min = 0;
  uint32_t size_max = 0;
  uint32_t at_least = 0;
  uint32_t at_most = 0;
  uint32_t attribute_all = 0;
  uint32_t attributes = 0;
  uint32_t attribute_exact = 0;
};

struct Settings {
  GeneralSettings general;
  OperationSettings encryption;
  OperationSettings decryption;
  OperationSettings wipe;
  PasswordSettings passwords;
  FilterSettings filter;
  uint32_t installed = 0;  // UnInstall "Installed"
};

// Where a row's built-in default comes from.
enum DefaultKind {
  kDefaultFixed,        // number or text of the row
  kDefaultStartFile,    // the row's file name in the start folder
  kDefaultStartFolder,  // the start folder
  kDefaultTempFolder,   // the system temporary folder
  kDefaultYearAgo,      // today's date one year earlier, 00:00
  kDefaultNow,          // the current date and time (UTC)
  kDefaultNone,         // written at first run; empty until then
};

// The field a row binds: a number, a text, a time, or a key of the key set (a text that wipes
// itself).
using SettingField = std::variant<uint32_t*, std::string*, SystemTime*, Secret*>;

struct SettingRow {
  const char* section;
  const char* name;
  uint32_t type;  // REG_SZ, REG_DWORD or REG_BINARY
  uint32_t size;  // bytes read back: the buffer of a REG_SZ, 4 for REG_DWORD, 16 for a time
  DefaultKind kind;
  uint32_t number;   // default of a REG_DWORD
  const char* text;  // default of a REG_SZ; the file name of kDefaultStartFile
  bool sealed;       // key set or login check value: written by the login and key-set code only
  SettingField (*field)(Settings&);
};

// Every value of the store, once.
extern const SettingRow kSettingRows[];
extern const size_t kSettingRowCount;
// The row of section and name (exact spelling), or nullptr.
const SettingRow* FindSetting(const std::string& section, const std::string& name);

// The two in-memory copies: the current settings that every part reads, and the built-in
// defaults completed at start-up.
extern Settings g_settings;
extern Settings g_default_settings;
// Set by the start-up procedures and the login.
extern bool g_first_run;
extern bool g_logged_in;

// The built-in defaults, with the file names and folders in start_folder (the current folder at
// start-up) and the temporary folders at the system's.
Settings BuiltInDefaults(const std::string& start_folder);
// Fills g_default_settings with BuiltInDefaults(start_folder).
void InitDefaultSettings(const std::string& start_folder);
// Copies the built-in defaults into the current settings.
void LoadDefaultSettings();

// Writes row's value from settings with StoreRegValue. Returns 1 or 0 (reported). A sealed row
// (key set, check value) is refused with 2035: the login code writes those, sealed.
int StoreSetting(Context& ctx, const SettingRow& row, const Settings& settings);
// Reads row's value from the open section key into settings; on failure (reported) the field
// keeps its value. Returns 1 or 0.
int QuerySetting(Context& ctx, RegKey& key, const SettingRow& row, Settings* settings);

// The 16 bytes of a time as the store holds it, and back.
std::array<uint8_t, 16> SystemTimeBytes(const SystemTime& time);
SystemTime SystemTimeFromBytes(const uint8_t bytes[16]);

}  // namespace crv
