// The settings of crv98-cli: the built-in defaults with the user's settings store over them (read,
// never created or written, keys never read), the options over both, and where each value came
// from; and the program log a run appends to.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "job.h"
#include "settings_table.h"

namespace crv {

enum class ValueSource { kBuiltIn, kStore, kOption };

struct CliSettings {
  Settings values;  // built-in defaults, the store's values over them, then the options'
  bool store_found = false;
  std::string store_path;
  std::set<const SettingRow*> from_store;
  std::set<const SettingRow*> from_option;

  // The source of the value of section and name: option, store or built-in.
  ValueSource Source(const char* section, const char* name) const;
  // Records that an option gave the value of section and name.
  void SetByOption(const char* section, const char* name);
};

// The built-in defaults for start_folder with every value of the store over them, when the store
// exists: the sections General, Encryption, Decryption, Wipe and the four filter sections. A
// value that is missing, of another type or out of its range keeps its default. The store is
// opened only when its file exists, and nothing is written to it.
void LoadCliSettings(const std::string& start_folder, CliSettings* settings);

// "option", "store" or "built-in".
const char* SourceName(ValueSource source);

// The program log of a run: with a store, the file its "LogFile" names, opened for appending (a
// run's lines reach it as they are written, so runs of several programs at once all keep
// theirs); without a store, none. At a logging level of 1 or 2 the start line frames the run.
// Failures are shown through ctx's host. Returns the record or nullptr.
std::unique_ptr<LogRecord> OpenRunLog(Context& ctx, const CliSettings& settings, LogLevel level);
// Writes the stop line (level 1 or 2), closes the log and trims it when "Limit LogFile Size" is on.
void CloseRunLog(Context& ctx, const CliSettings& settings, std::unique_ptr<LogRecord> log,
                 LogLevel level);

}  // namespace crv
