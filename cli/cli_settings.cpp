// The settings crv98-cli works with, read from the user's store, and the program log of its runs.
#include "cli_settings.h"

#include <cerrno>
#include <cstring>

#include "file.h"
#include "file_append.h"
#include "filters.h"
#include "log.h"
#include "registry.h"
#include "status.h"
#include "string_table.h"
#include "terminal.h"

namespace crv {

namespace {
// The sections whose values the program reads; "Passwords" never: keys come only from the
// terminal, a descriptor or a key file.
constexpr const char* kSections[] = {"General",     "Encryption",      "Decryption",
                                     "Wipe",        "Filter Name",     "Filter Date",
                                     "Filter Size", "Filter Attribute"};

struct Range {
  const char* name;
  uint32_t low, high;
};
// Numbers the program passes on to the engine, with the values they may take.
constexpr Range kRanges[] = {
    {"Output Mode", 0, 1},
    {"Logging Level", 0, 2},
    {"Encryption Type", 0, 3},
    {"Encryption Mode", 0, 1},
    {"Encryption Order", 0, 1},
    {"Compression Type", 0, 1},
    {"Thread Level", 0, 2},
    {"Wipe Passes", 1, 1000},
    {"Mode Replace", 0, 4},
    {"Mode Overwrite", 0, 2},
    {"Mode OverWrite", 0, 4},
    {"Create Folder", 0, 3},
    {"Restore FileTime", 0, 1},
    {"Attributes Wipe", 0, 7},
    {"Maximal LogFile Size", 50, 32767},
    {"Write Zeros at last Pass", 0, 1},
    {"Wipe Subfolder", 0, 1},
    {"Wipe SubFolder", 0, 1},
    {"Confirm Wipe", 0, 1},
    {"Limit LogFile Size", 0, 1},
};

// Whether a value read from the store may stand in for the default.
bool Acceptable(const SettingRow& row, Settings& read) {
  SettingField field = row.field(read);
  if (auto* number = std::get_if<uint32_t*>(&field)) {
    for (const Range& range : kRanges)
      if (std::strcmp(range.name, row.name) == 0)
        return **number >= range.low && **number <= range.high;
    return true;
  }
  if (auto* text = std::get_if<std::string*>(&field)) {
    // A name the engine cannot do without.
    if (std::strcmp(row.name, "Extension Name") == 0 || std::strcmp(row.name, "Archive Name") == 0)
      return !(*text)->empty();
  }
  return true;
}

std::string Text(unsigned id) {
  const char* text = LoadString(id);
  return text ? text : "";
}

}  // namespace

ValueSource CliSettings::Source(const char* section, const char* name) const {
  const SettingRow* row = FindSetting(section, name);
  if (from_option.count(row)) return ValueSource::kOption;
  if (from_store.count(row)) return ValueSource::kStore;
  return ValueSource::kBuiltIn;
}

void CliSettings::SetByOption(const char* section, const char* name) {
  if (const SettingRow* row = FindSetting(section, name)) from_option.insert(row);
}

const char* SourceName(ValueSource source) {
  switch (source) {
    case ValueSource::kOption:
      return "option";
    case ValueSource::kStore:
      return "store";
    default:
      return "built-in";
  }
}

StoredFilter StoredFilterOf(const FilterSettings& f) {
  auto fields = [](const SystemTime& t) {
    return std::array<uint16_t, 8>{t.year, t.month,  t.day_of_week, t.day,
                                   t.hour, t.minute, t.second,      t.milliseconds};
  };
  StoredFilter s;
  s.name = f.name;
  s.name_all = static_cast<int32_t>(f.name_all);
  s.case_sensitive = static_cast<int32_t>(f.case_sensitive);
  s.sub_folder = static_cast<int32_t>(f.apply_on_subfolder);
  s.date_all = static_cast<int32_t>(f.date_all);
  s.date_type = static_cast<int32_t>(f.date_type);
  s.from = fields(f.date_from);
  s.to = fields(f.date_to);
  s.months = static_cast<int32_t>(f.months);
  s.days = static_cast<int32_t>(f.days);
  s.size_all = static_cast<int32_t>(f.size_all);
  s.size_type = static_cast<int32_t>(f.size_type);
  s.size_min = f.size_min;
  s.size_max = f.size_max;
  s.at_least = f.at_least;
  s.at_most = f.at_most;
  s.attribute_all = static_cast<int32_t>(f.attribute_all);
  s.attributes = f.attributes;
  s.attribute_exact = static_cast<int32_t>(f.attribute_exact);
  return s;
}

void LoadCliSettings(const std::string& start_folder, CliSettings* settings) {
  settings->values = BuiltInDefaults(start_folder);
  settings->from_store.clear();
  settings->from_option.clear();
  settings->store_path = RegistryDatabasePath();
  // The store is the desktop program's to create: a missing one is left missing.
  settings->store_found = FileExists(settings->store_path) == 1;
  if (!settings->store_found) return;
  // Reading quietly: a value that cannot be read keeps its default.
  Context quiet;
  uint32_t status = GetLastErrorCode();
  for (const char* section : kSections) {
    RegKey key;
    if (!OpenRegKey(quiet, &key, kRegProduct, section)) continue;
    for (size_t i = 0; i < kSettingRowCount; ++i) {
      const SettingRow& row = kSettingRows[i];
      if (std::strcmp(row.section, section) != 0 || row.sealed) continue;
      Settings read = settings->values;
      if (!QuerySetting(quiet, key, row, &read) || !Acceptable(row, read)) continue;
      settings->values = read;
      settings->from_store.insert(&row);
    }
  }
  SetLastErrorCode(status);
}

std::unique_ptr<LogRecord> OpenRunLog(Context& ctx, const CliSettings& settings, LogLevel level) {
  const std::string& path = settings.values.general.log_file;
  if (!settings.store_found || path.empty()) return nullptr;
  auto log = std::make_unique<LogRecord>();
  log->path = path;
  if (!OpenFileAppend(path, &log->file)) {
    // Not a failure of the run: said, and the run goes on unlogged.
    WriteStderr("crv98-cli: the log " + path + " cannot be opened (" + std::strerror(errno) +
                "): this run is not logged\n");
    return nullptr;
  }
  if (level != LogLevel::kNothing)
    AddMsgToLog(ctx, log.get(), FormatMsg(Text(1825), {TimeStampText()}));
  return log;
}

void CloseRunLog(Context& ctx, const CliSettings& settings, std::unique_ptr<LogRecord> log,
                 LogLevel level) {
  if (!log) return;
  if (level != LogLevel::kNothing)
    AddMsgToLog(ctx, log.get(), FormatMsg(Text(1826), {TimeStampText()}));
  if (ctx.log == log.get()) ctx.log = nullptr;
  std::string path = log->path;
  log->file.Close();
  log.reset();
  const GeneralSettings& general = settings.values.general;
  if (general.limit_log_size) LimitLogFileSize(ctx, path, general.max_log_size_kb);
}

}  // namespace crv
