// The options of the run commands read into the settings they override, so that a run and
// `crv98-cli settings` see the same values and where each came from.
#pragma once
#include <string>
#include <vector>

#include "args.h"
#include "cli_settings.h"
#include "filters.h"
#include "keys.h"

namespace crv {

// One value as `crv98-cli settings` shows it: "command.key = value (source)", the source being
// the strongest of the stored values it stands for.
struct SettingItem {
  std::string key;
  std::string value;
  std::string section;
  std::vector<const char*> names;
};

struct EncryptOptions {
  KeySource keys;
  FilterChoice filter;
  bool recurse = false;
  bool wipe = false;
  bool sfx = false;
};

struct DecryptOptions {
  KeySource keys;
  std::string output_folder;  // -C
  std::vector<std::string> members;
};

struct WipeOptions {
  FilterChoice filter;
  bool recurse = false;
};

// Read the options of a command into settings (marking what they gave) and opts; operands are
// required unless for_settings. Return the first usage error, empty when there is none.
std::string ParseEncryptOptions(const std::vector<std::string>& args, CliSettings* settings,
                                EncryptOptions* opts, std::vector<std::string>* operands,
                                bool for_settings = false);
std::string ParseDecryptOptions(const std::string& command, const std::vector<std::string>& args,
                                CliSettings* settings, DecryptOptions* opts,
                                std::vector<std::string>* operands, bool for_settings = false);
std::string ParseWipeOptions(const std::vector<std::string>& args, CliSettings* settings,
                             WipeOptions* opts, std::vector<std::string>* operands,
                             bool for_settings = false);

// The values a command uses, for `crv98-cli settings`.
std::vector<SettingItem> EncryptItems(const CliSettings& settings);
std::vector<SettingItem> DecryptItems(const CliSettings& settings);
std::vector<SettingItem> WipeItems(const CliSettings& settings);

// The --filter-file and --filters options, shared by encrypt and wipe. Returns true when opt
// was one of them.
bool ParseFilterOption(ArgScanner& scan, const std::string& opt, FilterChoice* filter);

// The value names of choices, in the order of their stored numbers.
extern const std::vector<std::string> kReplaceNames;   // ask never always newer older
extern const std::vector<std::string> kIfExistsNames;  // ask add overwrite
extern const std::vector<std::string> kFolderNames;    // minimal maximal none complete
extern const std::vector<std::string> kTimesNames;     // original now
// "readonly,hidden,system" of an attribute mask; "none" for 0.
std::string SkipText(uint32_t mask);
// A mask from that text; a usage error through scan for another word.
uint32_t SkipMask(ArgScanner& scan, const std::string& option);

}  // namespace crv
