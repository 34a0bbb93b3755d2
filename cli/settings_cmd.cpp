// crv98-cli settings: the values the run commands use, and where each came from.
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "process.h"
#include "terminal.h"

namespace crv {

namespace {
// The strongest source among the stored values an item stands for.
ValueSource SourceOf(const CliSettings& settings, const SettingItem& item) {
  // Starts at the built-in source, so an item with no names, or none stored, reports built-in. An
  // item stored under several names reports the highest-ranked source among them, with rank taken
  // from the enumerator order.
  ValueSource source = ValueSource::kBuiltIn;
  for (const char* name : item.names) {
    ValueSource one = settings.Source(item.section.c_str(), name);
    if (static_cast<int>(one) > static_cast<int>(source)) source = one;
  }
  return source;
}

// Each item becomes one line such as "wipe.passes = 3 (source)". The decryption items are printed
// under whichever label the caller passes, "decrypt" or "test".
std::string Lines(const CliSettings& settings, const std::string& command,
                  const std::vector<SettingItem>& items) {
  std::string out;
  for (const SettingItem& item : items)
    out += command + "." + item.key + " = " + item.value + " (" +
           SourceName(SourceOf(settings, item)) + ")\n";
  return out;
}
}  // namespace

// args[0] picks one command, and the rest goes through that command's own parser with for_settings
// set. Options given here therefore change the shown values and their sources as they would on a
// real run, and a missing operand is no error.
int RunSettings(const std::vector<std::string>& args) {
  CliSettings settings;
  LoadCliSettings(StartFolder(), &settings);
  std::string command = args.empty() ? std::string() : args[0];
  // With no args the offset is 0, so rest is the empty range rather than one past the end.
  std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  std::vector<std::string> operands;
  std::string usage;
  if (command == "encrypt") {
    EncryptOptions opts;
    usage = ParseEncryptOptions(rest, &settings, &opts, &operands, true);
  } else if (command == "decrypt" || command == "test") {
    DecryptOptions opts;
    usage = ParseDecryptOptions(command, rest, &settings, &opts, &operands, true);
  } else if (command == "wipe") {
    WipeOptions opts;
    usage = ParseWipeOptions(rest, &settings, &opts, &operands, true);
  } else if (!command.empty()) {
    usage = "'" + command + "' is none of encrypt, decrypt, test and wipe";
  }
  // This command takes options only, so a leftover operand is a usage error even when parsing
  // succeeded.
  if (usage.empty() && !operands.empty()) usage = "no file or container belongs here";
  if (!usage.empty()) return UsageError("settings", usage);

  std::string out = "store = " + settings.store_path +
                    (settings.store_found ? " (found)\n" : " (none: the built-in values hold)\n");
  const GeneralSettings& general = settings.values.general;
  if (command.empty()) {
    // Without a store there is no log; with one, the log it names.
    out += "general.log = " + (settings.store_found ? general.log_file : std::string("none")) +
           " (" + SourceName(settings.Source("General", "LogFile")) + ")\n";
    // The limit flag and the maximum are stored under two names, so the line reports the stronger
    // of their two sources.
    out += "general.limit-log-size = " +
           (general.limit_log_size ? std::to_string(general.max_log_size_kb) + " KB"
                                   : std::string("no")) +
           " (" +
           SourceName(std::max(settings.Source("General", "Limit LogFile Size"),
                               settings.Source("General", "Maximal LogFile Size"))) +
           ")\n";
  }
  if (command.empty() || command == "encrypt")
    out += Lines(settings, "encrypt", EncryptItems(settings));
  // Decrypt and test share one item list. Only the label differs, so "settings test" prints test.*
  // lines and a bare "settings" prints decrypt.* lines.
  if (command.empty() || command == "decrypt" || command == "test")
    out += Lines(settings, command == "test" ? "test" : "decrypt", DecryptItems(settings));
  if (command.empty() || command == "wipe") out += Lines(settings, "wipe", WipeItems(settings));
  WriteStdout(out);
  return kExitCompleted;
}

}  // namespace crv
