// crv98-cli wipe: files overwritten, truncated and deleted beyond ordinary recovery.
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "job.h"
#include "process.h"
#include "run_job.h"
#include "settings_table.h"
#include "worker.h"

namespace crv {

namespace {
// --skip readonly,hidden,system: the attribute bits of files that are not wiped.
uint32_t SkipMask(ArgScanner& scan, const std::string& option) {
  std::string list = scan.Value(option);
  uint32_t mask = 0;
  size_t start = 0;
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
}  // namespace

int RunWipe(const std::vector<std::string>& args) {
  const std::string start = StartFolder();
  const OperationSettings defaults = BuiltInDefaults(start).wipe;

  Job job;
  CliHost host(&job);
  job.host = &host;
  job.logging_level = LogLevel::kNothing;
  WipeSettings group;
  group.passes = defaults.wipe_passes;
  group.zeros_last = defaults.write_zeros;
  group.attribute_mask = defaults.attributes_wipe;
  group.keep_folders = defaults.wipe_subfolder;
  group.confirm = defaults.confirm_wipe;

  ArgScanner scan;
  scan.args = args;
  bool recurse = false;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "--passes") {
      group.passes = scan.Number(opt, 1, 1000);
    } else if (opt == "--no-zeros") {
      group.zeros_last = 0;
    } else if (opt == "--keep-folders") {
      group.keep_folders = 1;
    } else if (opt == "--skip") {
      group.attribute_mask = SkipMask(scan, opt);
    } else if (opt == "-y" || opt == "--yes") {
      group.confirm = 0;
    } else if (opt == "-r" || opt == "--recursive") {
      recurse = true;
    } else {
      scan.Fail("unknown option " + opt);
    }
  }
  if (scan.error.empty() && scan.operands.empty()) scan.Fail("no file or folder to wipe");
  if (!scan.error.empty()) return UsageError("wipe", scan.error);

  FileList selection;
  std::string missing;
  if (!SelectFiles(job, scan.operands, recurse, &selection, &missing))
    return Failure(missing.empty() ? "selection aborted" : "no such file or folder: " + missing);
  if (!CountSelection(job, selection)) return kExitAborted;
  return RunOnWorker(
      job, host, [&job, &selection, &group] { return WipeSelection(job, selection, &group); },
      defaults.thread_level);
}

}  // namespace crv
