// Listing: opening containers of any kind, member entries and their texts, the member lists of
// containers with the characters to drop for each folder mode, and the contents view order.
#include "listing.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "ciphers.h"
#include "display.h"
#include "host.h"
#include "job.h"
#include "status.h"

namespace crv {

// A zero encryption code shows as dashes. Any other code is looked up with order 0, and an empty
// name results when no cipher row matches.
std::string EncryptionName(uint8_t encryption, uint8_t mode) {
  if (encryption == 0) return "--------";
  // The name does not tell the order of triple DES.
  const CipherInfo* cipher = FindCipherCodes(encryption, mode, 0);
  return cipher ? cipher->list_name : "";
}

std::string CompressionName(uint8_t compression) {
  static const char* const kNames[] = {"---", "ZIP", "LHA", "LZW", "ZOO"};
  // Codes 0 to 4 index the table, so 2 gives "LHA"; 5 and above give an empty name.
  return compression < 5 ? kNames[compression] : "";
}

// Both sizes are cast to long to match "%ld". The CRC becomes eight uppercase hex digits, so
// 0x1A2B gives "00001A2B", and the 32-byte buffer holds any of these texts.
MemberEntry MakeMemberEntry(const MemberHeader& rec) {
  MemberEntry e;
  char text[32];
  e.name = rec.name;
  e.org_size = rec.original_size;
  e.arc_size = rec.stored_length;
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(rec.original_size));
  e.org_size_text = text;
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(rec.stored_length));
  e.arc_size_text = text;
  e.write_time = rec.write_time;
  e.date_text = FormatDateText(rec.write_time);
  e.time = FileTimeToSeconds(rec.write_time);
  e.crc = rec.crc;
  std::snprintf(text, sizeof text, "%08X", rec.crc);
  e.crc_text = text;
  e.encryption = rec.encryption;
  e.compression = rec.compression;
  e.encryption_name = EncryptionName(rec.encryption, rec.mode);
  e.compression_name = CompressionName(rec.compression);
  return e;
}

// A self-extracting file starts at kSfxOffset. Any other non-plain kind goes through
// GetLegacyType, where 0 means no container at all: the file is closed and 0 is returned with
// status 0, without a report.
int OpenContainer(Context& ctx, const std::string& path, File* file, int* kind, const char* op) {
  if (!OpenFileRead(path, file))
    return ReportFailure(ctx, op, 2014, {path, static_cast<long>(errno)});
  int k = GetContainerType(path);
  int64_t start = 0;
  if (k == kKindSfx) {
    start = kSfxOffset;
  } else if (k != kKindPlain) {
    int legacy = GetLegacyType(path);
    if (legacy == 0) {
      file->Close();
      SetLastErrorCode(0);
      return 0;
    }
    k = kKindLegacy;
    // Legacy types above 8 carry a stub, so reading starts at kLegacySfxOffset.
    if (legacy > 8) start = kLegacySfxOffset;
  }
  // The seek happens only for a non-zero start, so a plain container is read from its first byte.
  if (start && !SeekFile(*file, start, SEEK_SET))
    return ReportFailure(ctx, op, 2012,
                         {static_cast<unsigned long>(start), static_cast<long>(errno)});
  *kind = k;
  return 1;
}

int GetArcFiles(Context& ctx, std::vector<MemberEntry>* list, const std::string& path,
                bool sorted) {
  list->clear();
  File file;
  int kind = 0;
  if (!OpenContainer(ctx, path, &file, &kind, "GetArcFiles")) return 0;
  MemberHeader rec;
  uint32_t length = 0;
  // Each header is followed by a skip over its stored data, so the next read lands on the next
  // header. A failing skip returns 0, and the list keeps the entries read so far.
  while (read_header(ctx, file, &rec, &length, kind)) {
    list->push_back(MakeMemberEntry(rec));
    if (!skip(ctx, file, rec.stored_length)) return 0;
  }
  // A damaged header has been reported; the members before it still count.
  SetLastErrorCode(0);
  if (sorted) {
    // Descending by name; of equal names the first one read stays.
    std::stable_sort(list->begin(), list->end(),
                     [](const MemberEntry& a, const MemberEntry& b) { return a.name > b.name; });
    // unique drops the later duplicates that the stable sort left next to the first one. For
    // example, names read as b, a, b sort to b(1st), b(3rd), a and end as b(1st), a.
    list->erase(
        std::unique(list->begin(), list->end(),
                    [](const MemberEntry& a, const MemberEntry& b) { return a.name == b.name; }),
        list->end());
  }
  return 1;
}

MemberEntry* FindMember(std::vector<MemberEntry>& list, const std::string& name) {
  // With the comparator e.name > n, lower_bound finds the first entry not greater than name. This
  // only works on the descending order that GetArcFiles produces, and the equality check then
  // rejects a near miss.
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const MemberEntry& e, const std::string& n) { return e.name > n; });
  return it != list.end() && it->name == name ? &*it : nullptr;
}

namespace {
bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Length of the drive part of a stored name: "C:\" for a drive letter, the leading separator
// of an absolute name.
uint32_t DrivePartLength(const std::string& name) {
  // "D:/x" gives 3 and "/x" gives 1; "x:y" gives 0 because its third character is no separator.
  if (name.size() >= 3 && name[1] == ':' && IsSeparator(name[2])) return 3;
  if (!name.empty() && IsSeparator(name[0])) return 1;
  return 0;
}

uint32_t MaximalDrop(const std::string& name, int last_kind) {
  // Two leading separators, as in "\\srv\a", drop 2 for any kind. Otherwise only plain containers
  // drop a drive part; other kinds keep the whole name.
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return 2;
  return last_kind == kKindPlain ? DrivePartLength(name) : 0;
}

// The folder part of a name, a drive root keeping its separator.
std::string StoredFolderPart(const std::string& name) {
  size_t last = name.find_last_of("\\/");
  if (last == std::string::npos) return std::string();
  // "C:\a.txt" has its last separator at 2, and since 3 <= 3 it gives "C:\". "dir\a.txt" gives
  // "dir", and a name without a separator gives "".
  if (last + 1 <= DrivePartLength(name)) return name.substr(0, last + 1);
  return name.substr(0, last);
}
}  // namespace

void ComputeDrop(std::vector<MemberEntry>* members, FolderMode folder_mode, int last_kind) {
  if (folder_mode == FolderMode::kMinimal && !members->empty()) {
    // The prefix starts as the first member's folder and shrinks to the characters common to every
    // member's folder.
    std::string prefix = StoredFolderPart(members->front().name);
    for (const MemberEntry& e : *members) {
      std::string folder = StoredFolderPart(e.name);
      size_t n = 0;
      while (n < prefix.size() && n < folder.size() && prefix[n] == folder[n]) ++n;
      prefix.resize(n);
    }
    // Cut back to the last separator, a drive root staying as it is, and end with one.
    if (prefix.size() > DrivePartLength(prefix)) {
      size_t cut = prefix.find_last_of("\\/");
      prefix = cut == std::string::npos ? std::string() : prefix.substr(0, cut) + '\\';
    }
    if (!prefix.empty()) {
      for (MemberEntry& e : *members) e.drop = static_cast<uint32_t>(prefix.size());
      return;
    }
    // An empty common folder, for example from "docs" and "docsx", falls back to maximal mode.
    folder_mode = FolderMode::kMaximal;
  }
  for (MemberEntry& e : *members) {
    switch (folder_mode) {
      case FolderMode::kMaximal:
        e.drop = MaximalDrop(e.name, last_kind);
        break;
      case FolderMode::kNone: {
        // The colon counts as a separator here, so "C:x.txt" drops 2.
        size_t last = e.name.find_last_of("\\/:");
        e.drop = last == std::string::npos ? 0 : static_cast<uint32_t>(last + 1);
        break;
      }
      default:
        e.drop = 0;
    }
  }
}

// Each entry goes to the front, so members ends in reverse reading order. origin is built the same
// way, so index i still names the entry's container and its slot after ComputeDrop. Its pointers
// stay valid because containers is not resized here.
int ListArcFiles(Context& ctx, std::vector<ContainerEntry>* containers,
                 std::vector<MemberEntry>* members, FolderMode folder_mode,
                 const std::function<void(const MemberEntry&)>& add_item) {
  Host* host = ctx.host;
  unsigned long count = 0;
  int last_kind = kKindPlain;
  bool any_legacy = false;
  // Which container each listed entry came from, to carry its drop value back.
  std::vector<std::pair<ContainerEntry*, size_t>> origin;
  for (ContainerEntry& c : *containers) {
    File file;
    int kind = 0;
    c.members.clear();
    if (!OpenContainer(ctx, c.path, &file, &kind, "ListArcFiles")) return 0;
    if (host) host->SetProgressField(2, c.path + " ");
    last_kind = kind;
    any_legacy = any_legacy || kind == kKindLegacy;
    MemberHeader rec;
    uint32_t length = 0;
    while (read_header(ctx, file, &rec, &length, kind)) {
      // members is cleared only when the first member is read, so a run that reads none returns 1
      // with members untouched.
      if (count == 0) members->clear();
      members->insert(members->begin(), MakeMemberEntry(rec));
      origin.insert(origin.begin(), {&c, c.members.size()});
      if (count % 50 != 0 && host)
        host->SetProgressField(1, FormatMsg("Reading, %lu file(s) read ", {count}));
      ++count;
      c.members.push_back({rec.name, 0});
      if (!skip(ctx, file, rec.stored_length)) return 0;
    }
    // A status left by read_header ends the whole listing with 0, whereas GetArcFiles keeps the
    // members read before a damaged header.
    if (GetLastErrorCode() != 0) return 0;
  }
  SetLastErrorCode(0);
  if (count == 0) return 1;
  // One legacy container makes every member use the legacy kind, so maximal mode then keeps their
  // drive parts.
  ComputeDrop(members, folder_mode, any_legacy ? kKindLegacy : last_kind);
  uint64_t total = 0;
  for (size_t i = 0; i < members->size(); ++i) {
    const MemberEntry& e = (*members)[i];
    origin[i].first->members[origin[i].second].drop = e.drop;
    if (add_item) add_item(e);
    total += e.org_size;
    // Progress is shown every 50 entries, then once more with the totals at the end.
    if ((i + 1) % 50 == 0 && host) {
      host->SetProgressField(1, FormatMsg("Adding, %lu of %lu files ", {i + 1, count}));
      host->SetProgressField(2, FormatThousands(total) + " bytes ");
    }
  }
  if (host) {
    host->SetProgressField(1, FormatMsg("%lu file(s) ", {count}));
    host->SetProgressField(2, FormatThousands(total) + " bytes ");
  }
  return 1;
}

// Columns 0, 5 and 6 compare text without regard to case; columns 1 to 4 compare numbers, with the
// date going by time rather than its text. An unknown column gives -1, which descending turns into
// 1.
int CompareMemberEntries(const MemberEntry& a, const MemberEntry& b, int column, bool ascending) {
  auto three_way = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  int r;
  switch (column) {
    case 0:
      r = strcasecmp(a.name.c_str(), b.name.c_str());
      break;
    case 1:
      r = three_way(a.time, b.time);
      break;
    case 2:
      r = three_way(a.org_size, b.org_size);
      break;
    case 3:
      r = three_way(a.arc_size, b.arc_size);
      break;
    case 4:
      r = three_way(a.crc, b.crc);
      break;
    case 5:
      r = strcasecmp(a.encryption_name.c_str(), b.encryption_name.c_str());
      break;
    case 6:
      r = strcasecmp(a.compression_name.c_str(), b.compression_name.c_str());
      break;
    default:
      r = -1;
  }
  return ascending ? r : -r;
}

}  // namespace crv
