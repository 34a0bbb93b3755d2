// crv98-cli decrypt: the members of containers extracted below an output folder; and
// crv98-cli list: the members of containers as the contents view shows them, or as JSON.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "args.h"
#include "ciphers.h"
#include "commands.h"
#include "container.h"
#include "decode.h"
#include "display.h"
#include "file.h"
#include "folders.h"
#include "job.h"
#include "keys.h"
#include "listing.h"
#include "members.h"
#include "options.h"
#include "path.h"
#include "process.h"
#include "run_job.h"
#include "run_log.h"
#include "secure.h"
#include "status.h"
#include "terminal.h"
#include "worker.h"

namespace crv {

// Runs the decrypt command and the list command. RunDecrypt loads the stored settings, lets the
// options override them, and fills a Job whose CliHost shows questions and the progress bar. It
// then lists each container with ListOne, keeps only the members that --member names, adds up
// their sizes, and reads the headers only when a key file or the log needs cipher details. Next it
// obtains the key, creates the output folder and opens the log, and only then runs
// DecryptContainers on the worker. RunList uses a Context of its own and prints either a padded
// table or one JSON array.
const std::vector<std::string> kFolderNames = {"minimal", "maximal", "none", "complete"};
// A name's position is the number stored in Restore FileTime ("now" is 1), because the option
// parser stores the index that Choice returns and DecryptItems indexes back by the stored number.
const std::vector<std::string> kTimesNames = {"original", "now"};

namespace {
// The section name under which options are recorded with SetByOption and shown in DecryptItems.
constexpr const char* kDec = "Decryption";

// The characters of UTF-8 text, which is how many columns a name takes on the terminal.
size_t Characters(const std::string& text) {
  size_t count = 0;
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx). For "é" (0xC3 0xA9), 0xA9 & 0xC0
  // is 0x80, so only 0xC3 counts and the result is 1.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// Pads with spaces up to width characters, on the left when right is true. Padded("42", 5, true)
// gives "   42". Text that is already as wide or wider comes back unchanged, so a long name widens
// its row instead of being cut.
std::string Padded(const std::string& text, size_t width, bool right) {
  size_t length = Characters(text);
  if (length >= width) return text;
  std::string fill(width - length, ' ');
  return right ? fill + text : text + fill;
}
}  // namespace

// Returns 1 or 0, not an exit status. Every failure is reported here through Failure, so callers
// only need to map 0 to kExitFailed. A file counts as a container if either the current type check
// or the legacy type check accepts it. A false return from ListArcFiles with no error code set is
// still taken as a successful listing.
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
  // The members are handed back in the reverse of the order in which ListArcFiles produced them.
  std::reverse(listed.begin(), listed.end());
  *entry = containers[0];
  *members = std::move(listed);
  return 1;
}

// Reads every member header of each container and records details only for the members left in
// entry.members. Returns 0 only when a container cannot be opened. A header that cannot be read,
// or a skip that fails, ends that container without error. The error code is reset to 0 at the
// end, so later checks of GetLastErrorCode do not see what the scan left behind.
int ScanChosen(Context& ctx, const std::vector<ContainerEntry>& containers, ChosenScan* scan) {
  for (const ContainerEntry& entry : containers) {
    File file;
    int kind = 0;
    if (!OpenContainer(ctx, entry.path, &file, &kind, "decode")) return 0;
    MemberHeader rec;
    uint32_t header_length = 0;
    while (read_header(ctx, file, &rec, &header_length, kind)) {
      bool chosen = std::any_of(entry.members.begin(), entry.members.end(),
                                [&](const ChosenMember& m) { return m.name == rec.name; });
      if (chosen) {
        // key_lengths is a set, so equal lengths collapse: two 16-byte members and one 32-byte
        // member give {16, 32}.
        if (rec.encryption != 0) scan->key_lengths.insert(MemberKeyLength(rec));
        // Compression is taken from the first chosen member; the cipher type, mode and order are
        // taken from the first chosen encrypted one.
        if (!scan->any) {
          scan->any = true;
          scan->compression = rec.compression;
        }
        if (!scan->encrypted && rec.encryption != 0) {
          scan->encrypted = true;
          scan->encryption = rec.encryption;
          scan->mode = rec.mode;
          scan->order = rec.order;
        }
      }
      // Moves past the member's stored data to the next header. If the skip fails, the rest of
      // this container is abandoned.
      if (!skip(ctx, file, rec.stored_length)) break;
    }
  }
  SetLastErrorCode(0);
  return 1;
}

// Uses the cipher table's key size for this type, mode and order. It falls back to kKeyBytes when
// no row matches or the row gives 0.
size_t MemberKeyLength(const MemberHeader& rec) {
  const CipherInfo* row = FindCipherCodes(rec.encryption, rec.mode, rec.order);
  return row && row->key_bytes != 0 ? row->key_bytes : kKeyBytes;
}

// Returns an exit status. The IV is read only to validate the IV options and is then thrown away.
// With a key file, exactly one key length is allowed among the chosen encrypted members; if there
// are none, no key is read. Without a key file, a key is read only when something is encrypted or
// a key descriptor was given.
int ObtainRunKey(Context& ctx, const std::string& command, const KeySource& keys,
                 const std::set<size_t>& lengths, bool encrypted, Secret* key_hex) {
  // The initialisation vector of every member comes from its own header.
  std::string error;
  Secret iv_ignored;
  if (!ObtainIv(keys, &iv_ignored, &error)) return UsageError(command, error);
  if (!keys.keyfile.empty()) {
    if (lengths.size() > 1) {
      std::string list;
      // Joins the lengths in ascending set order, so {16, 32} becomes "16, 32" in the message.
      for (size_t length : lengths) list += (list.empty() ? "" : ", ") + std::to_string(length);
      return UsageError(command, "the chosen members use keys of different lengths (" + list +
                                     " bytes): choose members of one length with --member");
    }
    if (!lengths.empty()) {
      if (!ObtainKeyFileKey(ctx, AbsolutePath(keys.keyfile), keys.key_number, *lengths.begin(),
                            key_hex, &error))
        return error.empty() ? kExitFailed : UsageError(command, error);
      // Resizes the hex key to exactly 2 × kKeyBytes digits, filling any missing digits with '0'.
      key_hex->resize(2 * kKeyBytes, '0');
    }
  } else if (encrypted || keys.key_fd >= 0 || keys.key_hex_fd >= 0) {
    if (!ObtainKey(keys, kKeyBytes, false, key_hex, &error)) return UsageError(command, error);
  }
  return kExitCompleted;
}

// Serves both decrypt and test: the options of decrypt alone become unknown options when command
// is anything else. Values go into settings->values.decryption and are marked as coming from an
// option. The loop stops at the first scanner error. The result is the first error text, or empty.
// With for_settings set, no container operand is needed.
std::string ParseDecryptOptions(const std::string& command, const std::vector<std::string>& args,
                                CliSettings* settings, DecryptOptions* opts,
                                std::vector<std::string>* operands, bool for_settings) {
  OperationSettings& d = settings->values.decryption;
  auto given = [settings](const char* name) { settings->SetByOption(kDec, name); };
  const bool decrypt = command == "decrypt";
  ArgScanner scan;
  scan.args = args;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (decrypt && (opt == "-C" || opt == "--directory")) {
      std::string folder = scan.Value(opt);
      if (scan.error.empty()) opts->output_folder = AbsolutePath(folder);
    } else if (decrypt && opt == "--folders") {
      // Choice returns the position of the chosen name, which is stored as the setting number in
      // kFolderNames order.
      d.create_folder = scan.Choice(opt, kFolderNames);
      given("Create Folder");
    } else if (decrypt && opt == "--overwrite") {
      d.mode_overwrite = scan.Choice(opt, kReplaceNames);
      given("Mode OverWrite");
    } else if (decrypt && opt == "--times") {
      d.restore_file_time = scan.Choice(opt, kTimesNames);
      given("Restore FileTime");
    } else if (decrypt && opt == "--member") {
      std::string name = scan.Value(opt);
      if (scan.error.empty()) opts->members.push_back(name);
    } else if (opt == "--temp-folder") {
      std::string folder = scan.Value(opt);
      // An empty value stays empty rather than being turned into an absolute path.
      if (scan.error.empty()) d.temp_folder = folder.empty() ? folder : AbsolutePath(folder);
      given("Temporary Folder");
    } else if (!ParseKeyOption(scan, opt, &opts->keys)) {
      scan.Fail("unknown option " + opt);
    }
  }
  *operands = scan.operands;
  if (!scan.error.empty()) return scan.error;
  std::string key_error = KeySourceError(opts->keys);
  if (!key_error.empty()) return key_error;
  if (!for_settings && operands->empty())
    return decrypt ? "no container to decrypt" : "no container to test";
  return std::string();
}

// Indexes the name tables by the stored numbers. The store's range checks keep these in bounds:
// Create Folder is at most 3 for 4 names, Mode OverWrite at most 4 for 5 names, and Restore
// FileTime at most 1 for 2 names.
std::vector<SettingItem> DecryptItems(const CliSettings& settings) {
  const OperationSettings& d = settings.values.decryption;
  return {
      {"folders", kFolderNames[d.create_folder], kDec, {"Create Folder"}},
      {"overwrite", kReplaceNames[d.mode_overwrite], kDec, {"Mode OverWrite"}},
      {"times", kTimesNames[d.restore_file_time], kDec, {"Restore FileTime"}},
      {"temp-folder", d.temp_folder, kDec, {"Temporary Folder"}},
      {"log-level", std::to_string(d.logging_level), kDec, {"Logging Level"}},
      {"thread-level", std::to_string(d.thread_level), kDec, {"Thread Level"}},
  };
}

namespace {
// Keeps the chosen members named by names (the stored name, or its last part). Returns 1, or 0
// with the first name that matched nothing in *unmatched.
int ChooseMembers(std::vector<ContainerEntry>* containers, const std::vector<std::string>& names,
                  std::string* unmatched) {
  // With no names, every member stays chosen.
  if (names.empty()) return 1;
  // used records which names matched anything, so that a name matching no member in any container
  // can be reported.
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
}  // namespace

// The order of steps matters. Options are parsed over the loaded settings before the Job is
// filled. Members are chosen and counted before the key is obtained. The output folder is created
// only after every check has passed.
int RunDecrypt(const std::vector<std::string>& args) {
  const std::string start = StartFolder();
  CliSettings settings;
  LoadCliSettings(start, &settings);
  DecryptOptions opts;
  opts.output_folder = start;
  std::vector<std::string> operands;
  std::string usage = ParseDecryptOptions("decrypt", args, &settings, &opts, &operands);
  if (!usage.empty()) return UsageError("decrypt", usage);
  const OperationSettings& d = settings.values.decryption;

  Job job;
  CliHost host(&job);
  job.host = &host;
  job.output_folder = opts.output_folder;
  job.folder_mode = static_cast<FolderMode>(d.create_folder);
  job.overwrite_mode = static_cast<OverwriteMode>(d.mode_overwrite);
  job.file_time_mode = static_cast<FileTimeMode>(d.restore_file_time);
  job.wipe_on_success = 0;
  job.wipe_passes = d.wipe_passes;
  job.wipe_zeros = d.write_zeros;
  job.temp_folder = d.temp_folder;
  job.logging_level = static_cast<LogLevel>(d.logging_level);
  // Refuses only when the path exists and is not a folder; a missing folder is created later.
  if (!IsFolder(job.output_folder) && FileExists(job.output_folder))
    return Failure("not a folder: " + job.output_folder);

  std::vector<ContainerEntry> containers;
  std::vector<std::vector<MemberEntry>> listed;
  for (const std::string& operand : operands) {
    ContainerEntry entry;
    std::vector<MemberEntry> members;
    if (!ListOne(job, AbsolutePath(operand), &entry, &members, job.folder_mode)) return kExitFailed;
    containers.push_back(std::move(entry));
    listed.push_back(std::move(members));
  }
  // The folders to drop are those of the whole run: listed once more, all containers together.
  if (containers.size() > 1) {
    std::vector<ContainerEntry> together;
    for (const ContainerEntry& entry : containers) together.push_back({entry.path, {}});
    std::vector<MemberEntry> all;
    if (!ListArcFiles(job, &together, &all, job.folder_mode) && GetLastErrorCode() != 0)
      return Failure("cannot list the members of the containers");
    containers = std::move(together);
  }
  std::string unmatched;
  if (!ChooseMembers(&containers, opts.members, &unmatched))
    return Failure("no member named " + unmatched);
  uint64_t total = 0;
  uint32_t count = 0;
  bool encrypted = false;
  // Sums only the chosen members. For example, in a container with members of 100 and 200 bytes
  // where only the first is chosen, total is 100 and count is 1.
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

  ChosenScan scan;
  bool logging = settings.store_found && job.logging_level != LogLevel::kNothing;
  // The headers are read only when the key file must learn the key lengths or the log header needs
  // the cipher values. Otherwise scan keeps its defaults and key_lengths stays empty.
  if ((encrypted && !opts.keys.keyfile.empty()) || logging)
    if (!ScanChosen(job, containers, &scan)) return kExitFailed;
  int key_status =
      ObtainRunKey(job, "decrypt", opts.keys, scan.key_lengths, encrypted, &job.current_key);
  if (key_status != kExitCompleted) return key_status;
  // A missing output folder is made, as extraction makes the folders below it; only now, so
  // that a run refused before it starts leaves no folder behind.
  if (!IsFolder(job.output_folder) && !CreateSubDirs(job, job.output_folder + "/"))
    return kExitFailed;
  // These counters are what the progress bar shows: the files left and the bytes done out of the
  // total.
  job.files_left = count;
  job.total_bytes = total;
  job.bytes_done = 0;

  std::unique_ptr<LogRecord> log = OpenRunLog(job, settings, job.logging_level);
  job.log = log.get();
  LogDecryptionHeader(job, settings.values.general.log_file, scan.encryption, scan.mode, scan.order,
                      scan.compression);
  int status = RunOnWorker(
      job, host, [&job, &containers] { return DecryptContainers(job, containers); },
      d.thread_level);
  // The log is closed after the worker returns, whatever the status.
  CloseRunLog(job, settings, std::move(log), job.logging_level);
  return status;
}

// The listing gives its host no Job, so no progress bar is shown. --json is the only option. A
// container that fails is reported, and the remaining ones are still listed.
int RunList(const std::vector<std::string>& args) {
  // A listing is no run: its own context shows the failures.
  Context ctx;
  CliHost host(&ctx, nullptr);
  ctx.host = &host;
  ArgScanner scan;
  scan.args = args;
  bool json = false;
  for (std::string opt = scan.NextOption(); !opt.empty() && scan.error.empty();
       opt = scan.NextOption()) {
    if (opt == "--json")
      json = true;
    else
      scan.Fail("unknown option " + opt);
  }
  if (scan.error.empty() && scan.operands.empty()) scan.Fail("no container to list");
  if (!scan.error.empty()) return UsageError("list", scan.error);

  int status = kExitCompleted;
  std::string document;
  for (const std::string& operand : scan.operands) {
    ContainerEntry entry;
    std::vector<MemberEntry> members;
    std::string path = AbsolutePath(operand);
    // Listings always use FolderMode::kMinimal, whatever the settings say.
    if (!ListOne(ctx, path, &entry, &members, FolderMode::kMinimal)) {
      status = kExitFailed;
      continue;
    }
    if (json) {
      std::string text;
      if (!MembersJson(ctx, path, &text)) {
        Failure("cannot list the members of " + path);
        status = kExitFailed;
        continue;
      }
      // Joins the containers' texts into one array. Two texts t1 and t2 give "[\n" t1 ",\n" t2 and
      // then the closing "\n]\n"; no successful container gives "[]\n".
      document += (document.empty() ? "[\n" : ",\n") + text;
      continue;
    }
    if (scan.operands.size() > 1) WriteStdout(operand + ":\n");
    // Sizes are grouped as the locale groups numbers; the C locale groups none.
    std::vector<std::string> org, arc;
    // The minimum widths fit the header words "Name" and "ArcSize". The size columns widen to the
    // longest grouped number among both sizes.
    size_t name_width = 4, size_width = 10;
    for (const MemberEntry& m : members) {
      name_width = std::max(name_width, Characters(m.name));
      org.push_back(FormatGrouped(m.org_size));
      arc.push_back(FormatGrouped(m.arc_size));
      size_width = std::max({size_width, Characters(org.back()), Characters(arc.back())});
    }
    // A header row and then one row per member, with two spaces between columns. Modified is
    // padded to 20 characters, CRC to 8 and Encryption to 12; Compression comes last and is not
    // padded.
    std::string out = Padded("Name", name_width, false) + "  " + Padded("Modified", 20, false) +
                      "  " + Padded("OrgSize", size_width, true) + "  " +
                      Padded("ArcSize", size_width, true) + "  " + Padded("CRC", 8, false) + "  " +
                      Padded("Encryption", 12, false) + "  Compression\n";
    for (size_t i = 0; i < members.size(); ++i) {
      const MemberEntry& m = members[i];
      out += Padded(m.name, name_width, false) + "  " + Padded(m.date_text, 20, false) + "  " +
             Padded(org[i], size_width, true) + "  " + Padded(arc[i], size_width, true) + "  " +
             Padded(m.crc_text, 8, false) + "  " + Padded(m.encryption_name, 12, false) + "  " +
             m.compression_name + "\n";
    }
    WriteStdout(out);
  }
  if (json) WriteStdout(document.empty() ? "[]\n" : document + "\n]\n");
  // Failures that were shown only through the host also make the exit status 1, even when every
  // ListOne call succeeded.
  return host.errors() > 0 ? kExitFailed : status;
}

}  // namespace crv
