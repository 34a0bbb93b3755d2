// crv98-cli keyfile: creating a key file, printing one of its keys and its fingerprint.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "abort_signal.h"
#include "args.h"
#include "cli_host.h"
#include "commands.h"
#include "console.h"
#include "file.h"
#include "file_rename.h"
#include "job.h"
#include "keyfile.h"
#include "keys.h"
#include "path.h"
#include "secure.h"
#include "status.h"
#include "string_table.h"
#include "temp_file.h"
#include "terminal.h"

namespace crv {

namespace {
// A count of 0 is rejected separately while the options are parsed, so a valid count lies between
// 1 and kMaxKeyCount.
constexpr uint64_t kDefaultKeyCount = 50000;
constexpr uint64_t kMaxKeyCount = 100000000;

// "Keys created: n of total" on stderr while a person watches it; cleared before any message.
class KeyFileHost : public CliHost {
 public:
  // Whether progress is drawn is fixed once, at construction, by whether stderr is a terminal.
  KeyFileHost(Context* work, uint64_t total)
      : CliHost(work, nullptr), total_(total), shown_(StderrIsTerminal()) {}
  // Ends an open progress line so that later output starts on a fresh line.
  ~KeyFileHost() override { EndLine(); }

  // Draws only the created-keys field. "\r\033[K" returns to the start of the line and erases it,
  // so each update replaces the one before, and on_line_ marks the line as unfinished.
  void SetProgressField(int field, const std::string& text) override {
    if (!shown_ || field != kKeyFileCreatedField) return;
    WriteStderr("\r\033[KKeys created: " + text + " of " + std::to_string(total_));
    on_line_ = true;
  }
  // Ends the progress line first, so the message does not run into the bar.
  int MessageBox(const std::string& caption, const std::string& text, int icon) override {
    EndLine();
    return CliHost::MessageBox(caption, text, icon);
  }
  void EndLine() {
    if (on_line_) WriteStderr("\n");
    on_line_ = false;
  }

 private:
  uint64_t total_;
  bool shown_;
  bool on_line_ = false;
};

// Option parsing stops at the first error, and every later check runs only while no error is
// recorded. That way only the first problem is reported, as a usage error.
int RunCreate(const std::vector<std::string>& args) {
  ArgScanner scan;
  scan.args = args;
  std::string data;
  int key_fd = -1, iv_fd = -1;
  uint64_t count = kDefaultKeyCount;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "--data") {
      data = scan.Value(opt);
      if (scan.error.empty() && data.empty()) scan.Fail("option --data needs a file");
    } else if (opt == "--key-fd") {
      // Descriptors are accepted from 0 to 1 << 20, that is 1048576; -1 stays as "not given",
      // which means the text is asked at the terminal.
      key_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--iv-fd") {
      iv_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--count") {
      std::string text = scan.Value(opt);
      if (!scan.error.empty()) break;
      // A text that does not parse, or a count of 0, gets message 2562; a count above kMaxKeyCount
      // gets message 2563.
      if (!ParseNumber(text, &count) || count == 0)
        scan.Fail(LoadString(2562));
      else if (count > kMaxKeyCount)
        scan.Fail(LoadString(2563));
    } else {
      scan.Fail("unknown option " + opt);
    }
  }
  if (scan.error.empty() && scan.operands.size() != 1)
    scan.Fail(scan.operands.empty() ? "no key file to create" : "one key file at a time");
  // The check applies only when --key-fd was given, so two unset descriptors (both -1) are allowed
  // and both texts are then asked at the terminal.
  if (scan.error.empty() && key_fd >= 0 && key_fd == iv_fd)
    scan.Fail("--key-fd and --iv-fd need different descriptors");
  if (!scan.error.empty()) return UsageError("keyfile create", scan.error);
  const std::string path = AbsolutePath(scan.operands[0]);
  if (!data.empty()) data = AbsolutePath(data);

  Secret key, iv;
  std::string error;
  if (!ObtainText(key_fd, "Key", "--key-fd", &key, &error) ||
      !ObtainText(iv_fd, "Init vector", "--iv-fd", &iv, &error))
    return UsageError("keyfile create", error);

  // Key-file creation is no run: its own context, which Ctrl-C stops.
  Context ctx;
  KeyFileHost host(&ctx, count);
  ctx.host = &host;
  // The keys go into a file of their own beside the key file, which they replace only once all
  // are written: a failure or Ctrl-C leaves no half-written key file behind.
  std::string temp;
  if (!GetFileNameTemp(ctx, &temp, FolderPart(path))) return kExitFailed;
  // The abort flag is cleared and the signal handler installed just around CreateKeyFile, and
  // detached right after. So Ctrl-C stops only the creation itself.
  ctx.ClearAbort();
  InstallAbortSignal(&ctx.abort);
  int done = CreateKeyFile(ctx, temp, data, key.str(), iv.str(), count);
  DetachAbortSignal();
  // Progress comes at every thousandth key; the line ends on the whole count.
  if (done) host.SetProgressField(kKeyFileCreatedField, std::to_string(count));
  host.EndLine();
  if (!done) {
    // The error code is taken before the temporary file is deleted. Code 2581 alone leads to the
    // abort message and kExitAborted; any other failure returns kExitFailed without a message
    // here.
    uint32_t status = GetLastErrorCode();
    DeleteFile(temp);
    if (status != 2581) return kExitFailed;
    WriteStderr("crv98-cli: key file creation aborted, " + path + " not written\n");
    return kExitAborted;
  }
  // The errno text is captured before DeleteFile runs, because that call may change errno.
  if (!RenameFile(temp, path)) {
    std::string reason = strerror(errno);
    DeleteFile(temp);
    return Failure("cannot move the new keys to " + path + ": " + reason);
  }
  return kExitCompleted;
}

int RunGet(const std::vector<std::string>& args) {
  // Choice returns an index into the list of four choices, and this table must keep the same
  // order. For example, "24" gives index 2, which gives length 24.
  static const uint32_t kLengths[] = {8, 16, 24, 56};
  ArgScanner scan;
  scan.args = args;
  uint32_t length = 0;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "--length")
      length = kLengths[scan.Choice(opt, {"8", "16", "24", "56"})];
    else
      scan.Fail("unknown option " + opt);
  }
  uint64_t number = 0;
  if (scan.error.empty() && scan.operands.size() != 2)
    scan.Fail("a key file and a key number are needed");
  // The key number must parse and be at least 1, because keys are counted from 1.
  if (scan.error.empty() && (!ParseNumber(scan.operands[1], &number) || number == 0))
    scan.Fail("the key number is counted from 1, not '" + scan.operands[1] + "'");
  if (scan.error.empty() && length == 0) scan.Fail("--length 8|16|24|56 is needed");
  if (!scan.error.empty()) return UsageError("keyfile get", scan.error);

  Context ctx;
  CliHost host(&ctx, nullptr);
  ctx.host = &host;
  Secret key;
  std::string error;
  int ok = ObtainKeyFileKey(ctx, AbsolutePath(scan.operands[0]), number, length, &key, &error);
  // An empty error string gives kExitFailed; a non-empty one is reported as a usage error with
  // exit status 2.
  if (!ok) return error.empty() ? kExitFailed : UsageError("keyfile get", error);
  // The line end is appended inside the Secret, so the key and its line end go out in one write.
  key.push_back('\n');
  WriteStdout(key.str());
  return kExitCompleted;
}

int RunFingerprint(const std::vector<std::string>& args) {
  ArgScanner scan;
  scan.args = args;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption())
    scan.Fail("unknown option " + opt);
  if (scan.error.empty() && scan.operands.size() != 1) scan.Fail("one key file is needed");
  if (!scan.error.empty()) return UsageError("keyfile fingerprint", scan.error);
  std::string hex;
  // The path is used as given, not made absolute as create and get do; on failure, errno supplies
  // the reason.
  if (!KeyFileFingerprint(scan.operands[0], &hex))
    return Failure("cannot read " + scan.operands[0] + ": " + strerror(errno));
  WriteStdout(hex + "\n");
  return kExitCompleted;
}
}  // namespace

// The first argument picks the subcommand, and the subcommand receives the remaining arguments
// without it.
int RunKeyfile(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("keyfile", "create, get or fingerprint is needed");
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "create") return RunCreate(rest);
  if (args[0] == "get") return RunGet(rest);
  if (args[0] == "fingerprint") return RunFingerprint(rest);
  return UsageError("keyfile", "unknown keyfile command '" + args[0] + "'");
}

}  // namespace crv
