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
#include "path.h"
#include "process.h"
#include "run_job.h"
#include "secure.h"
#include "settings_table.h"
#include "worker.h"

namespace crv {

namespace {
struct EncryptOptions {
  KeySource keys;
  bool recurse = false;
  bool wipe = false;
};

// The --cipher choice: "none", then the names the cipher table gives (one per cipher and
// order, in table order) with the row each stands for.
struct CipherChoices {
  std::vector<std::string> names{"none"};
  std::vector<const CipherInfo*> rows{nullptr};
  CipherChoices() {
    for (size_t i = 0; i < kCipherCount; ++i) {
      const CipherInfo& row = kCiphers[i];
      if (row.cli_name && names.back() != row.cli_name) {
        names.push_back(row.cli_name);
        rows.push_back(&row);
      }
    }
  }
};

// Reads the options into job, which starts from the built-in defaults.
void ParseEncrypt(ArgScanner& scan, EncryptOptions* opts, Job& job) {
  static const CipherChoices kCipherChoices;
  bool output_given = false, extension_given = false, zeros_off = false, passes_given = false;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "-o" || opt == "--output") {
      job.output_mode = OutputMode::kSingle;
      job.single_output_name = AbsolutePath(scan.Value(opt));
      output_given = true;
    } else if (opt == "-e" || opt == "--extension") {
      job.output_mode = OutputMode::kPerFile;
      job.output_extension = scan.Value(opt);
      if (scan.error.empty() && job.output_extension.empty())
        scan.Fail("option " + opt + " needs an extension");
      extension_given = true;
    } else if (opt == "--sfx") {
      job.sfx = true;
    } else if (opt == "-c" || opt == "--cipher") {
      const CipherInfo* row = kCipherChoices.rows[scan.Choice(opt, kCipherChoices.names)];
      job.encryption_type = row ? static_cast<CipherType>(row->encryption) : CipherType::kNone;
      if (row && row->order >= 0) job.encryption_order = static_cast<CipherOrder>(row->order);
    } else if (opt == "-m" || opt == "--mode") {
      job.encryption_mode = static_cast<CipherMode>(scan.Choice(opt, {"ecb", "cbc"}));
    } else if (opt == "--no-compress") {
      job.compression_type = Compression::kNone;
    } else if (opt == "--replace") {
      job.replace_mode =
          static_cast<ReplaceMode>(scan.Choice(opt, {"ask", "never", "always", "newer", "older"}));
    } else if (opt == "--if-exists") {
      job.output_question_mode =
          static_cast<OutputQuestion>(scan.Choice(opt, {"ask", "add", "overwrite"}));
    } else if (opt == "--wipe") {
      job.wipe_passes = scan.Number(opt, 1, 1000);
      passes_given = opts->wipe = true;
    } else if (opt == "--no-zeros") {
      zeros_off = true;
    } else if (opt == "-r" || opt == "--recursive") {
      opts->recurse = true;
    } else if (opt == "--key-fd") {
      opts->keys.key_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--key-hex-fd") {
      opts->keys.key_hex_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--iv-hex-fd") {
      opts->keys.iv_hex_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--keyfile") {
      opts->keys.keyfile = scan.Value(opt);
      if (scan.error.empty() && opts->keys.keyfile.empty())
        scan.Fail("option --keyfile needs a file");
    } else if (opt == "--key-number") {
      opts->keys.key_number = scan.Number(opt, 1, 4294967295u);
    } else {
      scan.Fail("unknown option " + opt);
    }
  }
  if (!scan.error.empty()) return;
  if (output_given && extension_given) scan.Fail("-o and -e cannot be given together");
  if (zeros_off && !passes_given) scan.Fail("--no-zeros belongs to --wipe");
  std::string key_error = KeySourceError(opts->keys);
  if (!key_error.empty()) scan.Fail(key_error);
  if (scan.operands.empty()) scan.Fail("no file or folder to encrypt");
  if (zeros_off) job.wipe_zeros = 0;
}
}  // namespace

int RunEncrypt(const std::vector<std::string>& args) {
  const std::string start = StartFolder();
  const OperationSettings defaults = BuiltInDefaults(start).encryption;
  const PasswordSettings key_defaults = BuiltInDefaults(start).passwords;

  Job job;
  CliHost host(&job);
  job.host = &host;
  job.output_mode = OutputMode::kSingle;  // "-o archive.crv98" unless -e is given
  job.output_extension = defaults.extension_name;
  job.single_output_name = defaults.archive_name;
  job.sfx = false;  // self-extracting output only with --sfx
  job.encryption_type = static_cast<CipherType>(defaults.encryption_type);
  job.encryption_mode = static_cast<CipherMode>(defaults.encryption_mode);
  job.encryption_order = static_cast<CipherOrder>(defaults.encryption_order);
  job.compression_type = static_cast<Compression>(defaults.compression_type);
  job.output_question_mode = static_cast<OutputQuestion>(defaults.mode_overwrite);
  job.replace_mode = static_cast<ReplaceMode>(defaults.mode_replace);
  job.wipe_on_success = 0;
  job.wipe_passes = defaults.wipe_passes;
  job.wipe_zeros = defaults.write_zeros;
  job.wipe_attributes = defaults.attributes_wipe;
  job.wipe_subfolder = defaults.wipe_subfolder;
  job.temp_folder = defaults.temp_folder;
  job.logging_level = LogLevel::kNothing;

  ArgScanner scan;
  scan.args = args;
  EncryptOptions opts;
  ParseEncrypt(scan, &opts, job);
  if (!scan.error.empty()) return UsageError("encrypt", scan.error);
  job.wipe_on_success = opts.wipe ? 1 : 0;
  // A single output that could never be written is refused before any file is worked on.
  std::string target;
  if (job.output_mode == OutputMode::kSingle) {
    target = OutputNameFor(job.single_output_name, job.sfx);
    std::string folder = FolderPart(target);
    if (IsFolder(target)) return Failure("the output is a folder: " + target);
    if (!folder.empty() && !IsFolder(folder))
      return Failure("the output has no such folder: " + folder);
  }

  FileList selection;
  std::string missing;
  if (!SelectFiles(job, scan.operands, opts.recurse, &selection, &missing))
    return Failure(missing.empty() ? "selection aborted" : "no such file or folder: " + missing);
  // A container in a folder it encrypts would become a member of itself when added to.
  if (!target.empty()) RemoveFile(selection, target, true);
  if (!CountSelection(job, selection)) return kExitAborted;
  if (job.files_left == 0)
    return Failure(opts.recurse ? "no file to encrypt"
                                : "no file to encrypt (the files of subfolders are taken with -r)");

  std::string error;
  bool bf = job.encryption_type == CipherType::kBlowfish;
  job.current_iv = key_defaults.keys[bf ? kSlotBfIv : kSlotDesIv];
  if (!ObtainIv(opts.keys, &job.current_iv, &error)) return UsageError("encrypt", error);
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

  return RunOnWorker(
      job, host,
      [&job, &selection] {
        return job.output_mode == OutputMode::kPerFile ? EncryptPerFile(job, selection)
                                                       : EncryptSingle(job, selection);
      },
      defaults.thread_level);
}

}  // namespace crv
