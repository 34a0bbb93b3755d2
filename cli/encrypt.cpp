// crv98-cli encrypt: the selected files into one container or one container per file.
#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "ciphers.h"
#include "commands.h"
#include "folders.h"
#include "job.h"
#include "keys.h"
#include "options.h"
#include "path.h"
#include "process.h"
#include "run_job.h"
#include "run_log.h"
#include "secure.h"
#include "worker.h"

namespace crv {

// Runs the encrypt command. RunEncrypt loads the stored settings, lets ParseEncryptOptions
// override the encryption section and record which values came from options, and copies the result
// into a Job. It checks a single output's target, builds the filter set, then selects and counts
// the files and removes the target container from the selection. The IV and the key are obtained
// last, just before the log is opened and EncryptPerFile or EncryptSingle runs on the worker
// thread. kReplaceNames also supplies the names for decrypt's --overwrite.
const std::vector<std::string> kReplaceNames = {"ask", "never", "always", "newer", "older"};
// The position of a name is the Mode Overwrite number, which RunEncrypt casts to OutputQuestion.
const std::vector<std::string> kIfExistsNames = {"ask", "add", "overwrite"};

namespace {
// The section name under which options are recorded and shown in EncryptItems.
constexpr const char* kEnc = "Encryption";

// The --cipher choice: "none", then the names the cipher table gives (one per cipher and
// order, in table order) with the row each stands for.
struct CipherChoices {
  // names and rows are parallel lists, so the index that Choice returns selects both. Index 0 is
  // "none" with a null row.
  std::vector<std::string> names{"none"};
  std::vector<const CipherInfo*> rows{nullptr};
  CipherChoices() {
    for (size_t i = 0; i < kCipherCount; ++i) {
      const CipherInfo& row = kCiphers[i];
      // Skips table rows that have no cli_name. A row whose name equals the previously added name
      // is also skipped, so adjacent rows that share a name give one choice, which points to the
      // first of them.
      if (row.cli_name && names.back() != row.cli_name) {
        names.push_back(row.cli_name);
        rows.push_back(&row);
      }
    }
  }
};
// Built once, when the program starts, from kCiphers.
const CipherChoices kCipherChoices;

// The --cipher name of a cipher type and order.
std::string CipherName(uint32_t type, uint32_t order) {
  for (size_t i = 1; i < kCipherChoices.rows.size(); ++i) {
    const CipherInfo* row = kCipherChoices.rows[i];
    if (row->encryption == type && (row->order < 0 || static_cast<uint32_t>(row->order) == order))
      return kCipherChoices.names[i];
  }
  return "none";
}
}  // namespace

// Returns true for any filter option, even when its value failed, so that the caller does not also
// report it as unknown. --filters accepts only "stored", and stored is set only when that choice
// succeeded.
bool ParseFilterOption(ArgScanner& scan, const std::string& opt, FilterChoice* filter) {
  if (opt == "--filter-file") {
    std::string file = scan.Value(opt);
    if (scan.error.empty() && file.empty()) scan.Fail("option --filter-file needs a file");
    if (scan.error.empty()) filter->file = AbsolutePath(file);
    return true;
  }
  if (opt == "--filters") {
    filter->stored = scan.Choice(opt, {"stored"}) == 0 && scan.error.empty();
    return true;
  }
  return false;
}

// Writes into settings->values.encryption and marks each value as coming from an option. The loop
// stops at the first scanner error. After the loop, combinations that cannot go together are
// refused in order: -o with -e, the zeros options without --wipe, then --filter-file with
// --filters. The result is the first error text, or empty; with for_settings set, no operands are
// needed.
std::string ParseEncryptOptions(const std::vector<std::string>& args, CliSettings* settings,
                                EncryptOptions* opts, std::vector<std::string>* operands,
                                bool for_settings) {
  OperationSettings& e = settings->values.encryption;
  auto given = [settings](const char* name) { settings->SetByOption(kEnc, name); };
  ArgScanner scan;
  scan.args = args;
  bool output_given = false, extension_given = false, zeros_given = false;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "-o" || opt == "--output") {
      e.output_mode = Number(OutputMode::kSingle);
      e.archive_name = AbsolutePath(scan.Value(opt));
      given("Output Mode");
      given("Archive Name");
      output_given = true;
    } else if (opt == "-e" || opt == "--extension") {
      e.output_mode = Number(OutputMode::kPerFile);
      e.extension_name = scan.Value(opt);
      if (scan.error.empty() && e.extension_name.empty())
        scan.Fail("option " + opt + " needs an extension");
      given("Output Mode");
      given("Extension Name");
      extension_given = true;
    } else if (opt == "--sfx") {
      opts->sfx = true;
    } else if (opt == "-c" || opt == "--cipher") {
      // A null row stands for "none" and sets type 0 while leaving the order alone. A row's order
      // is taken only when it is 0 or above.
      const CipherInfo* row = kCipherChoices.rows[scan.Choice(opt, kCipherChoices.names)];
      e.encryption_type = row ? row->encryption : 0;
      given("Encryption Type");
      if (row && row->order >= 0) {
        e.encryption_order = static_cast<uint32_t>(row->order);
        given("Encryption Order");
      }
    } else if (opt == "-m" || opt == "--mode") {
      e.encryption_mode = scan.Choice(opt, {"ecb", "cbc"});
      given("Encryption Mode");
    } else if (opt == "--no-compress" || opt == "--compress") {
      e.compression_type = opt == "--compress" ? 1 : 0;
      given("Compression Type");
    } else if (opt == "--replace") {
      e.mode_replace = scan.Choice(opt, kReplaceNames);
      given("Mode Replace");
    } else if (opt == "--if-exists") {
      e.mode_overwrite = scan.Choice(opt, kIfExistsNames);
      given("Mode Overwrite");
    } else if (opt == "--wipe") {
      // Takes a pass count from 1 to 1000, the same range the store accepts for Wipe Passes, and
      // turns on wiping after success.
      e.wipe_passes = scan.Number(opt, 1, 1000);
      given("Wipe Passes");
      opts->wipe = true;
    } else if (opt == "--no-zeros" || opt == "--zeros") {
      e.write_zeros = opt == "--zeros" ? 1 : 0;
      given("Write Zeros at last Pass");
      zeros_given = true;
    } else if (opt == "--temp-folder") {
      std::string folder = scan.Value(opt);
      // An empty value stays empty rather than being turned into an absolute path.
      if (scan.error.empty()) e.temp_folder = folder.empty() ? folder : AbsolutePath(folder);
      given("Temporary Folder");
    } else if (opt == "-r" || opt == "--recursive") {
      opts->recurse = true;
    } else if (ParseFilterOption(scan, opt, &opts->filter)) {
    } else if (!ParseKeyOption(scan, opt, &opts->keys)) {
      scan.Fail("unknown option " + opt);
    }
  }
  *operands = scan.operands;
  if (!scan.error.empty()) return scan.error;
  if (output_given && extension_given) return "-o and -e cannot be given together";
  if (zeros_given && !opts->wipe) return "--no-zeros and --zeros belong to --wipe";
  if (!opts->filter.file.empty() && opts->filter.stored)
    return "--filter-file and --filters cannot be given together";
  std::string key_error = KeySourceError(opts->keys);
  if (!key_error.empty()) return key_error;
  if (!for_settings && operands->empty()) return "no file or folder to encrypt";
  return std::string();
}

// Indexes kReplaceNames by Mode Replace (at most 4 for 5 names) and kIfExistsNames by Mode
// Overwrite (at most 2 for 3 names). Any nonzero output mode is shown as "single".
std::vector<SettingItem> EncryptItems(const CliSettings& settings) {
  const OperationSettings& e = settings.values.encryption;
  return {
      {"output", e.output_mode ? "single" : "per-file", kEnc, {"Output Mode"}},
      {"container", e.archive_name, kEnc, {"Archive Name"}},
      {"extension", e.extension_name, kEnc, {"Extension Name"}},
      {"cipher",
       CipherName(e.encryption_type, e.encryption_order),
       kEnc,
       {"Encryption Type", "Encryption Order"}},
      {"mode", e.encryption_mode ? "cbc" : "ecb", kEnc, {"Encryption Mode"}},
      {"compression", e.compression_type ? "zip" : "none", kEnc, {"Compression Type"}},
      {"replace", kReplaceNames[e.mode_replace], kEnc, {"Mode Replace"}},
      {"if-exists", kIfExistsNames[e.mode_overwrite], kEnc, {"Mode Overwrite"}},
      {"wipe-passes", std::to_string(e.wipe_passes), kEnc, {"Wipe Passes"}},
      {"zeros", e.write_zeros ? "yes" : "no", kEnc, {"Write Zeros at last Pass"}},
      {"wipe-skip", SkipText(e.attributes_wipe), kEnc, {"Attributes Wipe"}},
      {"wipe-keep-folders", e.wipe_subfolder ? "yes" : "no", kEnc, {"Wipe Subfolder"}},
      {"temp-folder", e.temp_folder, kEnc, {"Temporary Folder"}},
      {"log-level", std::to_string(e.logging_level), kEnc, {"Logging Level"}},
      {"thread-level", std::to_string(e.thread_level), kEnc, {"Thread Level"}},
  };
}

int RunEncrypt(const std::vector<std::string>& args) {
  CliSettings settings;
  LoadCliSettings(StartFolder(), &settings);
  // The starting IV comes from the built-in password defaults; no stored value is used for it.
  const PasswordSettings key_defaults = BuiltInDefaults(StartFolder()).passwords;

  EncryptOptions opts;
  std::vector<std::string> operands;
  std::string usage = ParseEncryptOptions(args, &settings, &opts, &operands);
  if (!usage.empty()) return UsageError("encrypt", usage);
  const OperationSettings& e = settings.values.encryption;

  Job job;
  CliHost host(&job);
  job.host = &host;
  job.output_mode = static_cast<OutputMode>(e.output_mode);
  job.output_extension = e.extension_name;
  job.single_output_name = e.archive_name;
  job.sfx = opts.sfx;  // self-extracting output only with --sfx
  job.encryption_type = static_cast<CipherType>(e.encryption_type);
  job.encryption_mode = static_cast<CipherMode>(e.encryption_mode);
  job.encryption_order = static_cast<CipherOrder>(e.encryption_order);
  job.compression_type = static_cast<Compression>(e.compression_type);
  job.output_question_mode = static_cast<OutputQuestion>(e.mode_overwrite);
  job.replace_mode = static_cast<ReplaceMode>(e.mode_replace);
  job.wipe_on_success = opts.wipe ? 1 : 0;
  job.wipe_passes = e.wipe_passes;
  job.wipe_zeros = e.write_zeros;
  job.wipe_attributes = e.attributes_wipe;
  job.wipe_subfolder = e.wipe_subfolder;
  job.temp_folder = e.temp_folder;
  job.logging_level = static_cast<LogLevel>(e.logging_level);

  // A single output that could never be written is refused before any file is worked on.
  std::string target;
  // Only a single output has a target known in advance; it includes the self-extracting name when
  // --sfx is given. Per-file mode skips this check.
  if (job.output_mode == OutputMode::kSingle) {
    target = OutputNameFor(job.single_output_name, job.sfx);
    std::string folder = FolderPart(target);
    if (IsFolder(target)) return Failure("the output is a folder: " + target);
    if (!folder.empty() && !IsFolder(folder))
      return Failure("the output has no such folder: " + folder);
  }

  std::shared_ptr<const FilterSet> filter;
  // Combines the --filter options with the stored filter settings converted by StoredFilterOf.
  if (!MakeFilterSet(job, opts.filter, StoredFilterOf(settings.values.filter), &filter))
    return kExitFailed;
  FileList selection;
  std::string missing;
  if (!SelectFiles(job, operands, opts.recurse, &selection, &missing, filter.get()))
    return Failure(missing.empty() ? "selection aborted" : "no such file or folder: " + missing);
  // A container in a folder it encrypts would become a member of itself when added to.
  if (!target.empty()) RemoveFile(selection, target, true);
  // Fills the Job's counters, which the next line reads; a false result ends the run as aborted
  // (130).
  if (!CountSelection(job, selection)) return kExitAborted;
  if (job.files_left == 0)
    return Failure(opts.recurse ? "no file to encrypt"
                                : "no file to encrypt (the files of subfolders are taken with -r)");

  std::string error;
  // A Blowfish run takes its default IV from the Blowfish slot and every other cipher from the DES
  // slot. Options given to ObtainIv may replace it.
  bool bf = job.encryption_type == CipherType::kBlowfish;
  job.current_iv = key_defaults.keys[bf ? kSlotBfIv : kSlotDesIv];
  if (!ObtainIv(opts.keys, &job.current_iv, &error)) return UsageError("encrypt", error);
  // A key is read only when a cipher is chosen; its length depends on the cipher type and order.
  if (job.encryption_type != CipherType::kNone) {
    size_t length = CipherKeyLength(job.encryption_type, job.encryption_order);
    if (!opts.keys.keyfile.empty()) {
      if (!ObtainKeyFileKey(job, AbsolutePath(opts.keys.keyfile), opts.keys.key_number, length,
                            &job.current_key, &error))
        return error.empty() ? kExitFailed : UsageError("encrypt", error);
    } else if (!ObtainKey(opts.keys, length, true, &job.current_key, &error)) {
      return UsageError("encrypt", error);
    }
  }

  std::unique_ptr<LogRecord> log = OpenRunLog(job, settings, job.logging_level);
  job.log = log.get();
  LogEncryptionHeader(job, settings.values.general.log_file);
  // The worker runs EncryptPerFile or EncryptSingle depending on the Job's output mode. The log is
  // closed after it returns, whatever the status.
  int status = RunOnWorker(
      job, host,
      [&job, &selection] {
        return job.output_mode == OutputMode::kPerFile ? EncryptPerFile(job, selection)
                                                       : EncryptSingle(job, selection);
      },
      e.thread_level);
  CloseRunLog(job, settings, std::move(log), job.logging_level);
  return status;
}

}  // namespace crv
