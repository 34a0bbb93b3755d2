// crv98-cli encrypt: the selected files into one container or one container per file.
#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "folders.h"
#include "job.h"
#include "keys.h"
#include "process.h"
#include "run_job.h"
#include "secure.h"
#include "settings_table.h"
#include "worker.h"

namespace {
struct EncryptOptions {
  KeySource keys;
  bool recurse = false;
  bool wipe = false;
};

// Reads the options into the job record, which starts from the built-in defaults.
void ParseEncrypt(ArgScanner& scan, EncryptOptions* opts) {
  bool output_given = false, extension_given = false, zeros_off = false, passes_given = false;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "-o" || opt == "--output") {
      g_job.output_mode = 1;
      g_job.single_output_name = AbsolutePath(scan.Value(opt));
      output_given = true;
    } else if (opt == "-e" || opt == "--extension") {
      g_job.output_mode = 0;
      g_job.output_extension = scan.Value(opt);
      if (scan.error.empty() && g_job.output_extension.empty())
        scan.Fail("option " + opt + " needs an extension");
      extension_given = true;
    } else if (opt == "--sfx") {
      g_job.sfx = 1;
    } else if (opt == "-c" || opt == "--cipher") {
      // none des 3des-ede 3des-eee blowfish
      static const uint32_t kType[] = {0, 1, 2, 2, 3};
      uint32_t choice = scan.Choice(opt, {"none", "des", "3des-ede", "3des-eee", "blowfish"});
      g_job.encryption_type = kType[choice];
      if (choice == 2 || choice == 3) g_job.encryption_order = choice == 3 ? 1 : 0;
    } else if (opt == "-m" || opt == "--mode") {
      g_job.encryption_mode = scan.Choice(opt, {"ecb", "cbc"});
    } else if (opt == "--no-compress") {
      g_job.compression_type = 0;
    } else if (opt == "--replace") {
      g_job.replace_mode = scan.Choice(opt, {"ask", "never", "always", "newer", "older"});
    } else if (opt == "--if-exists") {
      g_job.output_question_mode = scan.Choice(opt, {"ask", "add", "overwrite"});
    } else if (opt == "--wipe") {
      g_job.wipe_passes = scan.Number(opt, 1, 1000);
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
  if (zeros_off) g_job.wipe_zeros = 0;
}
}  // namespace

int RunEncrypt(const std::vector<std::string>& args) {
  const std::string start = StartFolder();
  const OperationSettings defaults = BuiltInDefaults(start).encryption;
  const PasswordSettings key_defaults = BuiltInDefaults(start).passwords;

  CliHost host;
  ResetJob();
  g_job.host = &host;
  g_job.output_mode = 1;  // "-o archive.crv98" unless -e is given
  g_job.output_extension = defaults.extension_name;
  g_job.single_output_name = defaults.archive_name;
  g_job.sfx = 0;  // self-extracting output only with --sfx
  g_job.encryption_type = defaults.encryption_type;
  g_job.encryption_mode = defaults.encryption_mode;
  g_job.encryption_order = defaults.encryption_order;
  g_job.compression_type = defaults.compression_type;
  g_job.output_question_mode = defaults.mode_overwrite;
  g_job.replace_mode = defaults.mode_replace;
  g_job.wipe_on_success = 0;
  g_job.wipe_passes = defaults.wipe_passes;
  g_job.wipe_zeros = defaults.write_zeros;
  g_job.wipe_attributes = defaults.attributes_wipe;
  g_job.wipe_subfolder = defaults.wipe_subfolder;
  g_job.temp_folder = defaults.temp_folder;
  g_job.logging_level = 0;

  ArgScanner scan;
  scan.args = args;
  EncryptOptions opts;
  ParseEncrypt(scan, &opts);
  if (!scan.error.empty()) return UsageError("encrypt", scan.error);
  g_job.wipe_on_success = opts.wipe ? 1 : 0;
  // A single output that could never be written is refused before any file is worked on.
  std::string target;
  if (g_job.output_mode == 1) {
    target = OutputNameFor(g_job.single_output_name, g_job.sfx != 0);
    std::string folder = target.substr(0, target.find_last_of('/'));
    if (IsFolder(target)) return Failure("the output is a folder: " + target);
    if (!folder.empty() && !IsFolder(folder))
      return Failure("the output has no such folder: " + folder);
  }

  FileList selection;
  std::string missing;
  if (!SelectFiles(scan.operands, opts.recurse, &selection, &missing))
    return Failure(missing.empty() ? "selection aborted" : "no such file or folder: " + missing);
  // A container in a folder it encrypts would become a member of itself when added to.
  if (!target.empty()) RemoveFile(selection, target, true);
  if (!CountSelection(selection)) return kExitAborted;
  if (g_job.files_left == 0)
    return Failure(opts.recurse ? "no file to encrypt"
                                : "no file to encrypt (the files of subfolders are taken with -r)");

  std::string error;
  bool bf = g_job.encryption_type == 3;
  g_job.current_iv = key_defaults.keys[bf ? kSlotBfIv : kSlotDesIv];
  if (!ObtainIv(opts.keys, &g_job.current_iv, &error)) return UsageError("encrypt", error);
  if (g_job.encryption_type != 0) {
    size_t length = KeyLength(g_job.encryption_type, g_job.encryption_order);
    if (!opts.keys.keyfile.empty()) {
      if (!ObtainKeyFileKey(AbsolutePath(opts.keys.keyfile), opts.keys.key_number, length,
                            &g_job.current_key, &error))
        return error.empty() ? kExitFailed : UsageError("encrypt", error);
    } else if (!ObtainKey(opts.keys, length, true, &g_job.current_key, &error)) {
      return UsageError("encrypt", error);
    }
  }

  int status = RunOnWorker(
      host,
      [&selection] {
        return g_job.output_mode == 0 ? EncryptPerFile(selection) : EncryptSingle(selection);
      },
      defaults.thread_level);
  SecureZero(g_job.current_key.data(), g_job.current_key.size());
  g_job.host = nullptr;
  return status;
}
