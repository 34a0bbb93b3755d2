// crv98-cli decrypt: the members of containers extracted below an output folder; and
// crv98-cli list: the members of containers as the contents view shows them.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "args.h"
#include "ciphers.h"
#include "commands.h"
#include "container.h"
#include "decode.h"
#include "file.h"
#include "folders.h"
#include "job.h"
#include "keys.h"
#include "listing.h"
#include "path.h"
#include "process.h"
#include "run_job.h"
#include "secure.h"
#include "settings_table.h"
#include "status.h"
#include "terminal.h"
#include "worker.h"

namespace crv {

namespace {
// One key serves every member: each cipher takes the first bytes it needs of the longest key.
constexpr size_t kKeyBytes = 56;

// Lists one container through ctx; members in reading order. Returns 1, or 0 after saying why
// not.
int ListOne(Context& ctx, const std::string& path, ContainerEntry* entry,
            std::vector<MemberEntry>* members, FolderMode folder_mode) {
  if (!FileExists(path)) {
    Failure("no such file: " + path);
    return 0;
  }
  if (GetContainerType(path) == 0 && GetLegacyType(path) == 0) {
    Failure(path + " is not a Corvid 98 container");
    return 0;
  }
  std::vector<ContainerEntry> containers(1);
  containers[0].path = path;
  std::vector<MemberEntry> listed;
  if (!ListArcFiles(ctx, &containers, &listed, folder_mode) && GetLastErrorCode() != 0) {
    // The reading failure shown before names no container.
    Failure("cannot list the members of " + path);
    return 0;
  }
  std::reverse(listed.begin(), listed.end());
  *entry = containers[0];
  *members = std::move(listed);
  return 1;
}

// Keeps the chosen members named by names (the stored name, or its last part). Returns 1, or 0
// with the first name that matched nothing in *unmatched.
int ChooseMembers(std::vector<ContainerEntry>* containers, const std::vector<std::string>& names,
                  std::string* unmatched) {
  if (names.empty()) return 1;
  std::vector<bool> used(names.size(), false);
  auto matches = [&](const std::string& stored) {
    std::string last = StoredNamePart(stored);
    bool any = false;
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == stored || names[i] == last) used[i] = any = true;
    return any;
  };
  for (ContainerEntry& entry : *containers)
    std::erase_if(entry.members, [&](const ChosenMember& m) { return !matches(m.name); });
  for (size_t i = 0; i < names.size(); ++i)
    if (!used[i]) {
      *unmatched = names[i];
      return 0;
    }
  return 1;
}

// The key length of a member's cipher: the length of the key-file keys that encrypt takes for it
// (the longest key for codes without a key of their own).
size_t MemberKeyLength(const MemberHeader& rec) {
  const CipherInfo* row = FindCipherCodes(rec.encryption, rec.mode, rec.order);
  return row && row->key_bytes != 0 ? row->key_bytes : kKeyBytes;
}

// The key lengths that the chosen encrypted members need; the headers tell the triple-DES order
// that the listing leaves out. Returns 1, or 0 when a container cannot be opened (reported).
int ChosenKeyLengths(Context& ctx, const std::vector<ContainerEntry>& containers,
                     std::set<size_t>* lengths) {
  for (const ContainerEntry& entry : containers) {
    File file;
    int kind = 0;
    if (!OpenContainer(ctx, entry.path, &file, &kind, "decode")) return 0;
    MemberHeader rec;
    uint32_t header_length = 0;
    while (read_header(ctx, file, &rec, &header_length, kind)) {
      bool chosen = std::any_of(entry.members.begin(), entry.members.end(),
                                [&](const ChosenMember& m) { return m.name == rec.name; });
      if (chosen && rec.encryption != 0) lengths->insert(MemberKeyLength(rec));
      if (!skip(ctx, file, rec.stored_length)) break;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

// The characters of UTF-8 text, which is how many columns a name takes on the terminal.
size_t Characters(const std::string& text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::string Padded(const std::string& text, size_t width, bool right) {
  size_t length = Characters(text);
  if (length >= width) return text;
  std::string fill(width - length, ' ');
  return right ? fill + text : text + fill;
}
}  // namespace

int RunDecrypt(const std::vector<std::string>& args) {
  const std::string start = StartFolder();
  const OperationSettings defaults = BuiltInDefaults(start).decryption;

  Job job;
  CliHost host(&job);
  job.host = &host;
  job.output_folder = defaults.output_folder;
  job.folder_mode = static_cast<FolderMode>(defaults.create_folder);
  job.overwrite_mode = static_cast<OverwriteMode>(defaults.mode_overwrite);
  job.file_time_mode = static_cast<FileTimeMode>(defaults.restore_file_time);
  job.wipe_on_success = 0;
  job.temp_folder = defaults.temp_folder;
  job.logging_level = LogLevel::kNothing;

  ArgScanner scan;
  scan.args = args;
  KeySource keys;
  std::vector<std::string> names;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "-C" || opt == "--directory") {
      std::string folder = scan.Value(opt);
      if (scan.error.empty()) job.output_folder = AbsolutePath(folder);
    } else if (opt == "--folders") {
      job.folder_mode =
          static_cast<FolderMode>(scan.Choice(opt, {"minimal", "maximal", "none", "complete"}));
    } else if (opt == "--overwrite") {
      job.overwrite_mode = static_cast<OverwriteMode>(
          scan.Choice(opt, {"ask", "never", "always", "newer", "older"}));
    } else if (opt == "--times") {
      job.file_time_mode = static_cast<FileTimeMode>(scan.Choice(opt, {"original", "now"}));
    } else if (opt == "--member") {
      std::string name = scan.Value(opt);
      if (scan.error.empty()) names.push_back(name);
    } else if (opt == "--key-fd") {
      keys.key_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--key-hex-fd") {
      keys.key_hex_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--iv-hex-fd") {
      keys.iv_hex_fd = static_cast<int>(scan.Number(opt, 0, 1 << 20));
    } else if (opt == "--keyfile") {
      keys.keyfile = scan.Value(opt);
      if (scan.error.empty() && keys.keyfile.empty()) scan.Fail("option --keyfile needs a file");
    } else if (opt == "--key-number") {
      keys.key_number = scan.Number(opt, 1, 4294967295u);
    } else {
      scan.Fail("unknown option " + opt);
    }
  }
  if (scan.error.empty() && !KeySourceError(keys).empty()) scan.Fail(KeySourceError(keys));
  if (scan.error.empty() && scan.operands.empty()) scan.Fail("no container to decrypt");
  if (!scan.error.empty()) return UsageError("decrypt", scan.error);
  if (!IsFolder(job.output_folder) && FileExists(job.output_folder))
    return Failure("not a folder: " + job.output_folder);

  std::vector<ContainerEntry> containers;
  std::vector<std::vector<MemberEntry>> listed;
  for (const std::string& operand : scan.operands) {
    ContainerEntry entry;
    std::vector<MemberEntry> members;
    if (!ListOne(job, AbsolutePath(operand), &entry, &members, job.folder_mode)) return kExitFailed;
    containers.push_back(std::move(entry));
    listed.push_back(std::move(members));
  }
  std::string unmatched;
  if (!ChooseMembers(&containers, names, &unmatched))
    return Failure("no member named " + unmatched);
  uint64_t total = 0;
  uint32_t count = 0;
  bool encrypted = false;
  for (size_t i = 0; i < containers.size(); ++i) {
    for (const MemberEntry& m : listed[i]) {
      const std::vector<ChosenMember>& chosen = containers[i].members;
      if (std::none_of(chosen.begin(), chosen.end(),
                       [&](const ChosenMember& c) { return c.name == m.name; }))
        continue;
      total += m.org_size;
      ++count;
      encrypted = encrypted || m.encryption != 0;
    }
  }

  // The initialisation vector of every member comes from its own header.
  std::string error;
  Secret iv_ignored;
  if (!ObtainIv(keys, &iv_ignored, &error)) return UsageError("decrypt", error);
  if (!keys.keyfile.empty()) {
    std::set<size_t> lengths;
    if (encrypted && !ChosenKeyLengths(job, containers, &lengths)) return kExitFailed;
    if (lengths.size() > 1) {
      std::string list;
      for (size_t length : lengths) list += (list.empty() ? "" : ", ") + std::to_string(length);
      return UsageError("decrypt", "the chosen members use keys of different lengths (" + list +
                                       " bytes): choose members of one length with --member");
    }
    if (!lengths.empty()) {
      if (!ObtainKeyFileKey(job, AbsolutePath(keys.keyfile), keys.key_number, *lengths.begin(),
                            &job.current_key, &error))
        return error.empty() ? kExitFailed : UsageError("decrypt", error);
      job.current_key.resize(2 * kKeyBytes, '0');
    }
  } else if (encrypted || keys.key_fd >= 0 || keys.key_hex_fd >= 0) {
    if (!ObtainKey(keys, kKeyBytes, false, &job.current_key, &error))
      return UsageError("decrypt", error);
  }
  // A missing output folder is made, as extraction makes the folders below it; only now, so
  // that a run refused before it starts leaves no folder behind.
  if (!IsFolder(job.output_folder) && !CreateSubDirs(job, job.output_folder + "/"))
    return kExitFailed;
  job.files_left = count;
  job.total_bytes = total;
  job.bytes_done = 0;
  return RunOnWorker(
      job, host, [&job, &containers] { return DecryptContainers(job, containers); },
      defaults.thread_level);
}

int RunList(const std::vector<std::string>& args) {
  // A listing is no run: its own context shows the failures.
  Context ctx;
  CliHost host(&ctx, nullptr);
  ctx.host = &host;
  ArgScanner scan;
  scan.args = args;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption())
    scan.Fail("unknown option " + opt);
  if (scan.error.empty() && scan.operands.empty()) scan.Fail("no container to list");
  if (!scan.error.empty()) return UsageError("list", scan.error);

  int status = kExitCompleted;
  for (const std::string& operand : scan.operands) {
    ContainerEntry entry;
    std::vector<MemberEntry> members;
    if (!ListOne(ctx, AbsolutePath(operand), &entry, &members, FolderMode::kMinimal)) {
      status = kExitFailed;
      continue;
    }
    if (scan.operands.size() > 1) WriteStdout(operand + ":\n");
    size_t name_width = 4;
    for (const MemberEntry& m : members) name_width = std::max(name_width, Characters(m.name));
    std::string out = Padded("Name", name_width, false) + "  " + Padded("Modified", 20, false) +
                      "  " + Padded("OrgSize", 10, true) + "  " + Padded("ArcSize", 10, true) +
                      "  " + Padded("CRC", 8, false) + "  " + Padded("Encryption", 12, false) +
                      "  Compression\n";
    for (const MemberEntry& m : members)
      out += Padded(m.name, name_width, false) + "  " + Padded(m.date_text, 20, false) + "  " +
             Padded(m.org_size_text, 10, true) + "  " + Padded(m.arc_size_text, 10, true) + "  " +
             Padded(m.crc_text, 8, false) + "  " + Padded(m.encryption_name, 12, false) + "  " +
             m.compression_name + "\n";
    WriteStdout(out);
  }
  return host.errors() > 0 ? kExitFailed : status;
}

}  // namespace crv
