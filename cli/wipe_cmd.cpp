// crv98-cli wipe: files overwritten, truncated and deleted beyond ordinary recovery.
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "job.h"
#include "options.h"
#include "process.h"
#include "run_job.h"
#include "run_log.h"
#include "worker.h"

namespace crv {

namespace {
// The section under which wipe values are stored and marked as set by an option.
constexpr const char* kWip = "Wipe";
}  // namespace

// Bit 0 is readonly, bit 1 hidden and bit 2 system, the same bits SkipMask sets. For example, mask
// 5 gives "readonly,system" and 0 gives "none". Bits above 2 are not shown.
std::string SkipText(uint32_t mask) {
  std::string text;
  const char* names[] = {"readonly", "hidden", "system"};
  for (int bit = 0; bit < 3; ++bit)
    if (mask & (1u << bit)) text += (text.empty() ? "" : ",") + std::string(names[bit]);
  return text.empty() ? "none" : text;
}

// --skip readonly,hidden,system (or none): the attribute bits of files that are not wiped.
uint32_t SkipMask(ArgScanner& scan, const std::string& option) {
  std::string list = scan.Value(option);
  uint32_t mask = 0;
  // scan.error is checked first because Value may itself have failed. Only the exact word "none"
  // yields an empty mask.
  if (scan.error.empty() && list == "none") return 0;
  size_t start = 0;
  // The test uses <= so the word after the last comma is read. For "hidden,system" the first word
  // ends at comma 6 and the second runs from 7 to 13, giving mask 6; start then becomes 14 and the
  // loop ends. An empty list or a trailing comma yields the word "", which fails. The loop stops
  // at the first failure.
  while (scan.error.empty() && start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string word = list.substr(start, comma - start);
    if (word == "readonly")
      mask |= 1;
    else if (word == "hidden")
      mask |= 2;
    else if (word == "system")
      mask |= 4;
    else
      scan.Fail("option " + option + " takes readonly, hidden and system, not '" + word + "'");
    start = comma + 1;
  }
  return mask;
}

std::string ParseWipeOptions(const std::vector<std::string>& args, CliSettings* settings,
                             WipeOptions* opts, std::vector<std::string>* operands,
                             bool for_settings) {
  OperationSettings& w = settings->values.wipe;
  // Records the option as the source of a stored value, so the settings command can report where
  // it came from.
  auto given = [settings](const char* name) { settings->SetByOption(kWip, name); };
  ArgScanner scan;
  scan.args = args;
  // Values go straight into settings->values.wipe, overriding the stored ones for both a run and
  // the settings command. Parsing stops at the first error.
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "--passes") {
      w.wipe_passes = scan.Number(opt, 1, 1000);
      given("Wipe Passes");
    } else if (opt == "--no-zeros" || opt == "--zeros") {
      w.write_zeros = opt == "--zeros" ? 1 : 0;
      given("Write Zeros at last Pass");
    } else if (opt == "--keep-folders" || opt == "--remove-folders") {
      // --keep-folders stores 1 in wipe_subfolder and --remove-folders stores 0.
      w.wipe_subfolder = opt == "--keep-folders" ? 1 : 0;
      given("Wipe SubFolder");
    } else if (opt == "--skip") {
      w.attributes_wipe = SkipMask(scan, opt);
      given("Attributes Wipe");
    } else if (opt == "-y" || opt == "--yes" || opt == "--ask") {
      // -y and --yes store 0 (no confirmation) and --ask stores 1.
      w.confirm_wipe = opt == "--ask" ? 1 : 0;
      given("Confirm Wipe");
    } else if (opt == "-r" || opt == "--recursive") {
      // Recursion has no stored setting and no given() call; it lives only in opts.
      opts->recurse = true;
    } else if (!ParseFilterOption(scan, opt, &opts->filter)) {
      scan.Fail("unknown option " + opt);
    }
  }
  *operands = scan.operands;
  if (!scan.error.empty()) return scan.error;
  if (!opts->filter.file.empty() && opts->filter.stored)
    return "--filter-file and --filters cannot be given together";
  // for_settings lets the settings command parse options without any operand.
  if (!for_settings && operands->empty()) return "no file or folder to wipe";
  return std::string();
}

// Each entry holds the key, the shown value, the section and the stored names SourceOf ranks.
// log-level and thread-level have no option here, so their source is the store or built-in.
std::vector<SettingItem> WipeItems(const CliSettings& settings) {
  const OperationSettings& w = settings.values.wipe;
  return {
      {"passes", std::to_string(w.wipe_passes), kWip, {"Wipe Passes"}},
      {"zeros", w.write_zeros ? "yes" : "no", kWip, {"Write Zeros at last Pass"}},
      {"keep-folders", w.wipe_subfolder ? "yes" : "no", kWip, {"Wipe SubFolder"}},
      {"skip", SkipText(w.attributes_wipe), kWip, {"Attributes Wipe"}},
      {"ask", w.confirm_wipe ? "yes" : "no", kWip, {"Confirm Wipe"}},
      {"log-level", std::to_string(w.logging_level), kWip, {"Logging Level"}},
      {"thread-level", std::to_string(w.thread_level), kWip, {"Thread Level"}},
  };
}

int RunWipe(const std::vector<std::string>& args) {
  CliSettings settings;
  LoadCliSettings(StartFolder(), &settings);
  WipeOptions opts;
  std::vector<std::string> operands;
  std::string usage = ParseWipeOptions(args, &settings, &opts, &operands);
  if (!usage.empty()) return UsageError("wipe", usage);
  const OperationSettings& w = settings.values.wipe;

  Job job;
  CliHost host(&job);
  job.host = &host;
  // The stored number converts directly, because LogLevel values are the stored numbers.
  job.logging_level = static_cast<LogLevel>(w.logging_level);
  WipeSettings group;
  group.passes = w.wipe_passes;
  group.zeros_last = w.write_zeros;
  group.attribute_mask = w.attributes_wipe;
  group.keep_folders = w.wipe_subfolder;
  group.confirm = w.confirm_wipe;

  std::shared_ptr<const FilterSet> filter;
  // The command-line filter is combined with the stored one, and a failure ends the run with
  // kExitFailed.
  if (!MakeFilterSet(job, opts.filter, StoredFilterOf(settings.values.filter), &filter))
    return kExitFailed;
  FileList selection;
  std::string missing;
  if (!SelectFiles(job, operands, opts.recurse, &selection, &missing, filter.get()))
    return Failure(missing.empty() ? "selection aborted" : "no such file or folder: " + missing);
  if (!CountSelection(job, selection)) return kExitAborted;

  // job.log is set before the header and the worker run, so both write to this log. It is closed
  // only after RunOnWorker returns, and that call's status is the exit code.
  std::unique_ptr<LogRecord> log = OpenRunLog(job, settings, job.logging_level);
  job.log = log.get();
  LogWipeHeader(job, settings.values.general.log_file, group.passes, group.zeros_last);
  int status = RunOnWorker(
      job, host, [&job, &selection, &group] { return WipeSelection(job, selection, &group); },
      w.thread_level);
  CloseRunLog(job, settings, std::move(log), job.logging_level);
  return status;
}

}  // namespace crv
