// Listing containers: member entries with their display texts, the per-container lists of
// chosen members with the characters of each stored name to drop, and the sort comparison.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "container.h"
#include "file.h"
#include "job.h"

namespace crv {

// One listed member.
struct MemberEntry {
  std::string name;
  std::string org_size_text;  // "%ld"
  std::string arc_size_text;  // "%ld"
  std::string date_text;      // "%10s  %8s"
  std::string crc_text;       // "%08X"
  std::string encryption_name;
  std::string compression_name;
  uint32_t org_size = 0;
  uint32_t arc_size = 0;
  int64_t time = 0;  // last-write time in whole seconds
  FILETIME write_time = 0;
  uint32_t crc = 0;
  uint8_t encryption = 0;
  uint8_t compression = 0;
  uint32_t drop = 0;  // leading characters of the name not re-created on extraction
};

// A member chosen for extraction.
struct ChosenMember {
  std::string name;
  uint32_t drop = 0;
};

// A container of a decryption run and the members chosen in it.
struct ContainerEntry {
  std::string path;
  std::vector<ChosenMember> members;
};

// The names shown for codes: "DES-CBC", "ZIP", ...; empty for a code without a name.
std::string EncryptionName(uint8_t encryption, uint8_t mode);
std::string CompressionName(uint8_t compression);

MemberEntry MakeMemberEntry(const MemberHeader& rec);

// Opens a container of any kind and moves to its first member record. Returns 1 with *kind
// (1 plain, 2 self-extracting, 3 legacy); 0 with status 0 when the file is no container of any
// kind; 0 with the status set after reporting 2014 or 2012 under the name op.
int OpenContainer(Context& ctx, const std::string& path, File* file, int* kind, const char* op);

// The members of one container, for adding to it: sorted, one entry per distinct name in
// descending order (case-sensitive); unsorted, in reading order. Returns 1, or 0 (status 0 when
// the file is no container, else the failure's status).
int GetArcFiles(Context& ctx, std::vector<MemberEntry>* list, const std::string& path, bool sorted);

// Finds name in a list sorted by GetArcFiles; nullptr when absent.
MemberEntry* FindMember(std::vector<MemberEntry>& list, const std::string& name);

// Lists every container in order: members gets one entry per member read, the last read
// first; each container's members list gets every stored name with the characters to drop of
// folder_mode; add_item (optional) receives each entry in the order of members. Returns 1, or 0
// (status 0 when a file is no container, which ends the listing; else the failure's status).
int ListArcFiles(Context& ctx, std::vector<ContainerEntry>* containers,
                 std::vector<MemberEntry>* members, FolderMode folder_mode,
                 const std::function<void(const MemberEntry&)>& add_item = nullptr);

// Sets the characters to drop of every entry for a folder mode; last_kind is the kind of the
// last container read (3 when any was legacy).
void ComputeDrop(std::vector<MemberEntry>* members, FolderMode folder_mode, int last_kind);

// Contents view order of two entries for a column: negative when a comes first.
int CompareMemberEntries(const MemberEntry& a, const MemberEntry& b, int column, bool ascending);

}  // namespace crv
