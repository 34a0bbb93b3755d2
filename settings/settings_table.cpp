// The table of every stored value, and the defaults, stores and loads driven by it.
#include "settings_table.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "default_keys.h"
#include "filetime.h"
#include "status.h"
#include "tempname.h"

namespace crv {

// The settings in use and the built-in defaults; LoadDefaultSettings copies the second into the
// first.
Settings g_settings;
Settings g_default_settings;
bool g_first_run = false;
bool g_logged_in = false;

namespace {
// Buffer sizes for reading: a REG_SZ path may take up to PATH_MAX bytes with its zero, other text
// 260, and a date the 16 bytes of SystemTimeBytes.
constexpr uint32_t kPathSize = PATH_MAX;  // a path, where Windows had 260 characters
constexpr uint32_t kTextSize = 260;
constexpr uint32_t kTimeSize = 16;

// A key-set value is read into a buffer of its digits and the terminating zero.
constexpr uint32_t DigitsSize(const char* digits) {
  // A 16-digit value gives 17, so a stored key-set value longer than its built-in default fails
  // QueryRegValue with ERANGE.
  return static_cast<uint32_t>(std::char_traits<char>::length(digits)) + 1;
}

// Each row's accessor is a lambda that hands out a pointer to one member of the given Settings, as
// a SettingField. The pointer's alternative decides how the row is defaulted, stored and read.
#define FIELD(member) [](Settings& s) -> SettingField { return &s.member; }
// A REG_DWORD of 4 bytes with a fixed numeric default and no text.
#define DWORD_ROW(section, name, value, member) \
  { section, name, REG_DWORD, 4, kDefaultFixed, value, nullptr, false, FIELD(member) }
// A REG_SZ path whose kind picks the default: the file name in the start folder, the start folder
// itself or the temp folder. The file name is used only with kDefaultStartFile.
#define PATH_ROW(section, name, kind, file, member) \
  { section, name, REG_SZ, kPathSize, kind, 0, file, false, FIELD(member) }
// A sealed text in "Passwords" whose default is the slot's digits; StoreSetting never writes
// sealed rows.
#define KEY_ROW(name, slot)                                                        \
  {                                                                                \
    "Passwords", name, REG_SZ, DigitsSize(kDefaultKeyHex[slot]), kDefaultFixed, 0, \
        kDefaultKeyHex[slot], true, FIELD(passwords.keys[slot])                    \
  }

constexpr const char* kGen = "General";
constexpr const char* kEnc = "Encryption";
constexpr const char* kDec = "Decryption";
constexpr const char* kWip = "Wipe";
constexpr const char* kPwd = "Passwords";
constexpr const char* kFName = "Filter Name";
constexpr const char* kFDate = "Filter Date";
constexpr const char* kFSize = "Filter Size";
constexpr const char* kFAttr = "Filter Attribute";
}  // namespace

// One row per stored value, found by section and name together. "Add Folder" under Encryption,
// Decryption and Wipe makes three rows, each with its own member.
const SettingRow kSettingRows[] = {
    PATH_ROW(kGen, "HlpFile", kDefaultStartFile, "crv98.hlp", general.help_file),
    PATH_ROW(kGen, "ExeFile", kDefaultStartFile, "crv98.exe", general.exe_file),
    PATH_ROW(kGen, "KeyFile", kDefaultStartFile, "CRV98.KEY", general.key_file),
    PATH_ROW(kGen, "LogFile", kDefaultStartFile, "CRV98.LOG", general.log_file),
    DWORD_ROW(kGen, "Login Key", 0, general.login_key_changed),
    DWORD_ROW(kGen, "Maximal LogFile Size", 32767, general.max_log_size_kb),
    DWORD_ROW(kGen, "Limit LogFile Size", 0, general.limit_log_size),

    {kEnc, "Extension Name", REG_SZ, kTextSize, kDefaultFixed, 0, "crv98", false,
     FIELD(encryption.extension_name)},
    PATH_ROW(kEnc, "Archive Name", kDefaultStartFile, "archive.crv98", encryption.archive_name),
    PATH_ROW(kEnc, "Add Folder", kDefaultStartFolder, nullptr, encryption.add_folder),
    PATH_ROW(kEnc, "Temporary Folder", kDefaultTempFolder, nullptr, encryption.temp_folder),
    PATH_ROW(kEnc, "ListFile", kDefaultStartFile, "CRV98.ENC", encryption.list_file),
    DWORD_ROW(kEnc, "Output Mode", 1, encryption.output_mode),
    DWORD_ROW(kEnc, "Logging Level", 1, encryption.logging_level),
    DWORD_ROW(kEnc, "Encryption Type", 3, encryption.encryption_type),
    DWORD_ROW(kEnc, "Encryption Mode", 1, encryption.encryption_mode),
    DWORD_ROW(kEnc, "Encryption Order", 1, encryption.encryption_order),
    DWORD_ROW(kEnc, "Compression Type", 1, encryption.compression_type),
    DWORD_ROW(kEnc, "Thread Level", 1, encryption.thread_level),
    DWORD_ROW(kEnc, "Wipe On Success", 0, encryption.wipe_on_success),
    DWORD_ROW(kEnc, "Wipe Passes", 1, encryption.wipe_passes),
    DWORD_ROW(kEnc, "Write Zeros at last Pass", 1, encryption.write_zeros),
    DWORD_ROW(kEnc, "Confirm Password", 1, encryption.confirm_password),
    DWORD_ROW(kEnc, "Mode Replace", 0, encryption.mode_replace),
    DWORD_ROW(kEnc, "Mode Overwrite", 0, encryption.mode_overwrite),
    DWORD_ROW(kEnc, "Sort ListView", 1, encryption.sort_list),
    DWORD_ROW(kEnc, "Apply Filter", 1, encryption.apply_filter),
    DWORD_ROW(kEnc, "Recurse Folder", 1, encryption.recurse_folder),
    DWORD_ROW(kEnc, "Show Key", 0, encryption.show_key),
    DWORD_ROW(kEnc, "Confirm Cancel", 1, encryption.confirm_cancel),
    DWORD_ROW(kEnc, "Confirm Wipe", 1, encryption.confirm_wipe),
    DWORD_ROW(kEnc, "Wipe Subfolder", 0, encryption.wipe_subfolder),
    DWORD_ROW(kEnc, "Attributes Wipe", 0, encryption.attributes_wipe),
    DWORD_ROW(kEnc, "Load List", 0, encryption.load_list),
    DWORD_ROW(kEnc, "Save last Add Folder", 1, encryption.save_add_folder),
    DWORD_ROW(kEnc, "Convert to SFX", 1, encryption.convert_sfx),

    PATH_ROW(kDec, "Output Folder", kDefaultStartFolder, nullptr, decryption.output_folder),
    PATH_ROW(kDec, "Add Folder", kDefaultStartFolder, nullptr, decryption.add_folder),
    PATH_ROW(kDec, "Temporary Folder", kDefaultTempFolder, nullptr, decryption.temp_folder),
    PATH_ROW(kDec, "ListFile", kDefaultStartFile, "CRV98.DEC", decryption.list_file),
    DWORD_ROW(kDec, "Create Folder", 0, decryption.create_folder),
    DWORD_ROW(kDec, "Restore FileTime", 0, decryption.restore_file_time),
    DWORD_ROW(kDec, "Mode OverWrite", 0, decryption.mode_overwrite),
    DWORD_ROW(kDec, "Logging Level", 1, decryption.logging_level),
    DWORD_ROW(kDec, "Thread Level", 1, decryption.thread_level),
    DWORD_ROW(kDec, "Wipe On Success", 0, decryption.wipe_on_success),
    DWORD_ROW(kDec, "Wipe Passes", 1, decryption.wipe_passes),
    DWORD_ROW(kDec, "Write Zeros at last Pass", 1, decryption.write_zeros),
    DWORD_ROW(kDec, "Confirm Password", 0, decryption.confirm_password),
    DWORD_ROW(kDec, "Restore Attributes", 7, decryption.restore_attributes),
    DWORD_ROW(kDec, "Sort ListView", 1, decryption.sort_list),
    DWORD_ROW(kDec, "Apply Filter", 1, decryption.apply_filter),
    DWORD_ROW(kDec, "Recurse Folder", 1, decryption.recurse_folder),
    DWORD_ROW(kDec, "ShowKey", 0, decryption.show_key),
    DWORD_ROW(kDec, "Confirm Cancel", 1, decryption.confirm_cancel),
    DWORD_ROW(kDec, "Confirm Wipe", 1, decryption.confirm_wipe),
    DWORD_ROW(kDec, "Wipe Subfolder", 0, decryption.wipe_subfolder),
    DWORD_ROW(kDec, "Attributes Wipe", 0, decryption.attributes_wipe),
    DWORD_ROW(kDec, "Load List", 1, decryption.load_list),
    DWORD_ROW(kDec, "Save last Add Folder", 1, decryption.save_add_folder),
    DWORD_ROW(kDec, "Save last Output Folder", 1, decryption.save_output_folder),

    PATH_ROW(kWip, "ListFile", kDefaultStartFile, "CRV98.WIP", wipe.list_file),
    PATH_ROW(kWip, "Add Folder", kDefaultStartFolder, nullptr, wipe.add_folder),
    DWORD_ROW(kWip, "Logging Level", 1, wipe.logging_level),
    DWORD_ROW(kWip, "Thread Level", 1, wipe.thread_level),
    DWORD_ROW(kWip, "Wipe Passes", 3, wipe.wipe_passes),
    DWORD_ROW(kWip, "Write Zeros at last Pass", 1, wipe.write_zeros),
    DWORD_ROW(kWip, "Confirm Wipe", 1, wipe.confirm_wipe),
    DWORD_ROW(kWip, "Wipe SubFolder", 0, wipe.wipe_subfolder),
    DWORD_ROW(kWip, "Attributes Wipe", 0, wipe.attributes_wipe),
    DWORD_ROW(kWip, "Sort ListView", 1, wipe.sort_list),
    DWORD_ROW(kWip, "Apply Filter", 1, wipe.apply_filter),
    DWORD_ROW(kWip, "Recurse SubFolder", 1, wipe.recurse_folder),
    DWORD_ROW(kWip, "Confirm Cancel", 1, wipe.confirm_cancel),
    DWORD_ROW(kWip, "Load List", 0, wipe.load_list),
    DWORD_ROW(kWip, "Save last Add Folder", 1, wipe.save_add_folder),

    DWORD_ROW(kPwd, "Needs min Len", 1, passwords.needs_min_len),
    DWORD_ROW(kPwd, "Min Key Len", 6, passwords.min_key_len),
    DWORD_ROW(kPwd, "Needs special Chars", 1, passwords.needs_special_chars),
    DWORD_ROW(kPwd, "Min special Chars", 0, passwords.min_special_chars),
    {kPwd, "Login Key", REG_SZ, 33, kDefaultNone, 0, "", true, FIELD(passwords.login_key)},
    // The built-in key set: the keys of a run without a login, and the first store's contents.
    KEY_ROW("DES  ECB", kSlotDesEcb),
    KEY_ROW("DES  CBC", kSlotDesCbc),
    KEY_ROW("DES  IV", kSlotDesIv),
    KEY_ROW("DES3 ECB EDE", kSlotDes3EcbEde),
    KEY_ROW("DES3 CBC EDE", kSlotDes3CbcEde),
    KEY_ROW("DES3 ECB EEE", kSlotDes3EcbEee),
    KEY_ROW("DES3 CBC EEE", kSlotDes3CbcEee),
    KEY_ROW("BF   IV", kSlotBfIv),
    KEY_ROW("BF   ECB", kSlotBfEcb),
    KEY_ROW("BF   CBC", kSlotBfCbc),

    {kFName, "Name", REG_SZ, kTextSize, kDefaultFixed, 0, "*", false, FIELD(filter.name)},
    DWORD_ROW(kFName, "All", 1, filter.name_all),
    DWORD_ROW(kFName, "Case Sensitive", 0, filter.case_sensitive),
    DWORD_ROW(kFName, "Apply On SubFolder", 0, filter.apply_on_subfolder),
    DWORD_ROW(kFDate, "All", 1, filter.date_all),
    DWORD_ROW(kFDate, "Type", 4, filter.date_type),
    {kFDate, "From", REG_BINARY, kTimeSize, kDefaultYearAgo, 0, nullptr, false,
     FIELD(filter.date_from)},
    {kFDate, "To", REG_BINARY, kTimeSize, kDefaultNow, 0, nullptr, false, FIELD(filter.date_to)},
    DWORD_ROW(kFDate, "Month", 3, filter.months),
    DWORD_ROW(kFDate, "Day", 30, filter.days),
    DWORD_ROW(kFSize, "All", 1, filter.size_all),
    DWORD_ROW(kFSize, "Type", 4, filter.size_type),
    DWORD_ROW(kFSize, "Min", 0, filter.size_min),
    DWORD_ROW(kFSize, "Max", 10000, filter.size_max),
    DWORD_ROW(kFSize, "At Least", 1, filter.at_least),
    DWORD_ROW(kFSize, "At Most", 10000, filter.at_most),
    DWORD_ROW(kFAttr, "All", 1, filter.attribute_all),
    DWORD_ROW(kFAttr, "Attribute", 167, filter.attributes),
    DWORD_ROW(kFAttr, "Exact", 0, filter.attribute_exact),

    DWORD_ROW("UnInstall", "Installed", 1, installed),
};
// The number of rows, bounding every loop over the table.
const size_t kSettingRowCount = sizeof(kSettingRows) / sizeof(kSettingRows[0]);

#undef FIELD
#undef DWORD_ROW
#undef PATH_ROW
#undef KEY_ROW

namespace {
// The calendar date of a count of days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  // Counts from 0000-03-01 instead, 719468 days before 1970-01-01, so each year of the calculation
  // ends with February and its leap day.
  days += 719468;
  // Eras of 400 years, 146097 days each; the subtraction floors the division for days before the
  // epoch.
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  // The year of the era, 0 to 399. The terms take out the leap days of the 4-, 100- and 400-year
  // cycles before dividing by 365.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months run from March as 0 to February as 11. Tracing day 0: doe 135080, yoe 369, doy 306 and
  // mp 10 give day 1, month 1 and year 369 + 1600 + 1 = 1970.
  int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// The inverse of CivilFromDays, with January and February counted in the year before. For
// 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yoe = year - era * 400;
  int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

SystemTime TimeOfDays(int64_t days) {
  SystemTime t;
  int year, month, day;
  CivilFromDays(days, &year, &month, &day);
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  // 0 is Sunday: day 0 gives (0 + 11) % 7 = 4, Thursday. The + 11 keeps the result non-negative
  // before 1970, where days % 7 is at least -6.
  t.day_of_week = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}

// Now in UTC, and today's date one year earlier at 00:00 (29 February becomes the 28th).
void DefaultDates(SystemTime* year_ago, SystemTime* now) {
  // FILETIME counts 100 ns since 1601-01-01. Dividing by 10000 gives milliseconds, and
  // 11644473600000 ms is the span from 1601 to 1970.
  FILETIME ft = CurrentFileTime();
  int64_t ms = static_cast<int64_t>(ft / 10000) - 11644473600000LL;
  // Floor division, so a time before 1970 still leaves ms_of_day between 0 and 86399999.
  int64_t days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  int64_t ms_of_day = ms - days * 86400000;
  *now = TimeOfDays(days);
  now->hour = static_cast<uint16_t>(ms_of_day / 3600000);
  now->minute = static_cast<uint16_t>(ms_of_day / 60000 % 60);
  now->second = static_cast<uint16_t>(ms_of_day / 1000 % 60);
  now->milliseconds = static_cast<uint16_t>(ms_of_day % 1000);
  // The year before has no 29 February, so that day falls back to the 28th.
  int day = now->month == 2 && now->day == 29 ? 28 : now->day;
  *year_ago = TimeOfDays(DaysFromCivil(now->year - 1, now->month, day));
}

// Joins without doubling the slash: "/a/" or "/a" with "f" both give "/a/f", and an empty folder
// gives "/f".
std::string InFolder(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}
}  // namespace

// A linear search for the first row with both names equal, case-sensitive; returns nullptr when
// none matches.
const SettingRow* FindSetting(const std::string& section, const std::string& name) {
  for (size_t i = 0; i < kSettingRowCount; ++i)
    if (section == kSettingRows[i].section && name == kSettingRows[i].name) return &kSettingRows[i];
  return nullptr;
}

// Fills a fresh Settings from the table alone; start-file and start-folder rows take their paths
// from start_folder.
Settings BuiltInDefaults(const std::string& start_folder) {
  Settings s;
  SystemTime year_ago, now;
  // The dates are taken once, so every date row gets the same instant.
  DefaultDates(&year_ago, &now);
  std::string temp = SystemTempFolder();
  for (size_t i = 0; i < kSettingRowCount; ++i) {
    const SettingRow& row = kSettingRows[i];
    SettingField field = row.field(s);
    // The field's alternative decides the default: a number takes row.number, a Secret takes
    // row.text, a string takes a value chosen by kind, and a SystemTime takes one of the two
    // dates.
    if (auto* number = std::get_if<uint32_t*>(&field)) {
      **number = row.number;
    } else if (auto* key = std::get_if<Secret*>(&field)) {
      **key = Secret(row.text);
    } else if (auto* text = std::get_if<std::string*>(&field)) {
      switch (row.kind) {
        case kDefaultStartFile:
          **text = InFolder(start_folder, row.text);
          break;
        case kDefaultStartFolder:
          **text = start_folder;
          break;
        case kDefaultTempFolder:
          **text = temp;
          break;
        // kDefaultFixed and any other kind take row.text, with a null text giving an empty string.
        default:
          **text = row.text ? row.text : "";
      }
    } else {
      *std::get<SystemTime*>(field) = row.kind == kDefaultYearAgo ? year_ago : now;
    }
  }
  return s;
}

void InitDefaultSettings(const std::string& start_folder) {
  // Must run before LoadDefaultSettings, which only copies what this leaves.
  g_default_settings = BuiltInDefaults(start_folder);
}

void LoadDefaultSettings() {
  g_settings = g_default_settings;
}

std::array<uint8_t, 16> SystemTimeBytes(const SystemTime& t) {
  // Eight 16-bit fields in this order, each with its low byte first; month 12 gives the bytes 0C
  // 00 at offsets 2 and 3.
  const uint16_t fields[8] = {t.year, t.month,  t.day_of_week, t.day,
                              t.hour, t.minute, t.second,      t.milliseconds};
  std::array<uint8_t, 16> bytes;
  for (int i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(fields[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
  }
  return bytes;
}

SystemTime SystemTimeFromBytes(const uint8_t bytes[16]) {
  uint16_t f[8];
  for (int i = 0; i < 8; ++i) f[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  // The fields go back in the order SystemTimeBytes wrote them, low byte first.
  return SystemTime{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

// Writes one row's member of settings to its section, in a store transaction of its own through
// StoreRegValue.
int StoreSetting(Context& ctx, const SettingRow& row, const Settings& settings) {
  // The settings hold the key set in the clear; the store must only ever get it sealed, which
  // the login code does.
  if (row.sealed)
    return ReportFailure(ctx, "SetRegValue", 2035, {RegKeyText(kRegProduct, row.name), EACCES});
  // The accessor hands out a writable pointer; here it is only read.
  SettingField field = row.field(const_cast<Settings&>(settings));
  // Numbers go as REG_DWORD and strings as REG_SZ with their zero. Anything else is taken as a
  // SystemTime and written as its 16 bytes; std::get throws std::bad_variant_access if the field
  // is a Secret.
  if (auto* number = std::get_if<uint32_t*>(&field))
    return StoreRegDword(ctx, kRegProduct, row.section, row.name, **number);
  if (auto* text = std::get_if<std::string*>(&field))
    return StoreRegString(ctx, kRegProduct, row.section, row.name, **text);
  std::array<uint8_t, 16> bytes = SystemTimeBytes(*std::get<SystemTime*>(field));
  return StoreRegValue(ctx, kRegProduct, row.section, row.name, bytes.data(), REG_BINARY, 16);
}

// The value is looked up under key, not under row.section, so key must be opened on the row's
// section.
int QuerySetting(Context& ctx, RegKey& key, const SettingRow& row, Settings* settings) {
  // A text that fills all row.size bytes without its zero still ends inside the buffer. The zero
  // fill also gives short reads zero high bytes.
  std::vector<uint8_t> buffer(row.size + 1, 0);  // room for a terminating zero
  // On input, the most bytes accepted; on output, the bytes read.
  uint32_t size = row.size;
  // Fails when the value is missing, of another type or longer than row.size; the report is
  // already made and settings stay untouched.
  if (!QueryRegValue(ctx, key, row.name, buffer.data(), row.type, &size)) return 0;
  SettingField field = row.field(*settings);
  // Text and key-set values stop at the first zero byte within size, and that zero is not kept.
  const char* chars = reinterpret_cast<const char*>(buffer.data());
  // Little-endian, as StoreRegDword writes it. buffer[3] is widened before the 24-bit shift so it
  // cannot reach int's sign bit.
  if (auto* number = std::get_if<uint32_t*>(&field)) {
    **number =
        buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<uint32_t>(buffer[3]) << 24;
  } else if (auto* text = std::get_if<std::string*>(&field)) {
    **text = std::string(chars, strnlen(chars, size));
  } else if (auto* key = std::get_if<Secret*>(&field)) {
    // A key-set value as the store holds it, sealed: the login code unseals the key set itself.
    (*key)->assign(chars, strnlen(chars, size));
  } else {
    *std::get<SystemTime*>(field) = SystemTimeFromBytes(buffer.data());
  }
  return 1;
}

}  // namespace crv
