// crv98-cli test: every member of containers decrypted and decompressed to nowhere and checked
// against its CRC, one line per member and a summary.
#include <algorithm>
#include <string>
#include <vector>

#include "abort_signal.h"
#include "args.h"
#include "cli_host.h"
#include "commands.h"
#include "container.h"
#include "file.h"
#include "host.h"
#include "listing.h"
#include "members.h"
#include "options.h"
#include "process.h"
#include "status.h"
#include "terminal.h"
#include "verify.h"

namespace crv {

namespace {
// Keeps the last message of a check for the member's line instead of showing it apart.
class CheckHost : public Host {
 public:
  int MessageBox(const std::string&, const std::string& text, int) override {
    last = text;
    return kAnswerOk;
  }
  std::string last;
};

struct Tally {
  uint32_t members = 0, intact = 0, failed = 0;
};

// Checks every member of one container; a container that cannot be read to its end counts as a
// failure of its own. Returns 0 when aborted.
int TestContainer(Context& ctx, CheckHost& host, const std::string& path, const Secret& key_hex,
                  const std::string& temp_folder, Tally* tally) {
  File file;
  int kind = 0;
  host.last.clear();
  if (!OpenContainer(ctx, path, &file, &kind, "test")) {
    WriteStdout("FAILED  " + path + ": " + host.last + "\n");
    ++tally->failed;
    return 1;
  }
  MemberHeader rec;
  uint32_t header_length = 0;
  for (;;) {
    host.last.clear();
    if (!read_header(ctx, file, &rec, &header_length, kind)) break;
    ++tally->members;
    MemberCheck check;
    if (verify(ctx, file, rec, key_hex, temp_folder, &check)) {
      ++tally->intact;
      WriteStdout("OK      " + rec.name + (check.crc_checked ? "" : " (CRV32: no CRC to check)") +
                  "\n");
      continue;
    }
    if (GetLastErrorCode() == 2581) return 0;
    ++tally->failed;
    WriteStdout("FAILED  " + rec.name + ": " + host.last + "\n");
    // After a member whose data is not all there, nothing further can be found.
    if (GetLastErrorCode() == 2007 || GetLastErrorCode() == 2012) return 1;
  }
  if (GetLastErrorCode() != 0) {
    // A damaged header: the structure of the container ends here.
    ++tally->failed;
    WriteStdout("FAILED  " + path + ": " + host.last + "\n");
  }
  SetLastErrorCode(0);
  return 1;
}
}  // namespace

int RunTest(const std::vector<std::string>& args) {
  CliSettings settings;
  LoadCliSettings(StartFolder(), &settings);
  DecryptOptions opts;
  std::vector<std::string> operands;
  std::string usage = ParseDecryptOptions("test", args, &settings, &opts, &operands);
  if (!usage.empty()) return UsageError("test", usage);

  // Read first, so that a file that is no container is told before any key is asked for. A
  // damaged container is read as far as it goes: its check tells the rest.
  Context quiet;
  std::vector<ContainerEntry> containers;
  for (const std::string& operand : operands) {
    std::string path = AbsolutePath(operand);
    if (!FileExists(path)) return Failure("no such file: " + path);
    if (GetContainerType(path) == 0 && GetLegacyType(path) == 0)
      return Failure(path + " is not a Corvid 98 container");
    std::vector<ContainerEntry> one(1);
    one[0].path = path;
    std::vector<MemberEntry> members;
    ListArcFiles(quiet, &one, &members, FolderMode::kComplete);
    containers.push_back(std::move(one[0]));
  }
  ChosenScan scan;
  ScanChosen(quiet, containers, &scan);
  const bool encrypted = scan.encrypted;
  SetLastErrorCode(0);
  Context keys;
  CliHost key_host(&keys, nullptr);
  keys.host = &key_host;
  Secret key_hex;
  int key_status = ObtainRunKey(keys, "test", opts.keys, scan.key_lengths, encrypted, &key_hex);
  if (key_status != kExitCompleted) return key_status;

  CheckHost host;
  Context ctx(&host);
  InstallAbortSignal(&ctx.abort);
  struct Detach {
    ~Detach() { DetachAbortSignal(); }
  } detach;
  Tally tally;
  for (const ContainerEntry& entry : containers) {
    if (containers.size() > 1) WriteStdout(entry.path + ":\n");
    if (!TestContainer(ctx, host, entry.path, key_hex, settings.values.decryption.temp_folder,
                       &tally)) {
      WriteStderr("crv98-cli: test aborted\n");
      return kExitAborted;
    }
  }
  WriteStdout(std::to_string(tally.members) + " member(s) tested: " + std::to_string(tally.intact) +
              " intact, " + std::to_string(tally.failed) + " failed\n");
  return tally.failed == 0 ? kExitCompleted : kExitFailed;
}

}  // namespace crv
