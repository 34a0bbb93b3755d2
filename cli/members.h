// What decrypt, list and test share about the members of containers: listing one container with
// its failure told, the codes and key lengths of the chosen members, the key of a run that reads
// members, and the members as JSON.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "container.h"
#include "keys.h"
#include "listing.h"

namespace crv {

// One key serves every member: each cipher takes the first bytes it needs of the longest key.
constexpr size_t kKeyBytes = 56;

// Lists one container through ctx; members in reading order. Returns 1, or 0 after saying why
// not.
int ListOne(Context& ctx, const std::string& path, ContainerEntry* entry,
            std::vector<MemberEntry>* members, FolderMode folder_mode);

// The chosen members' key lengths and the codes the run header shows.
struct ChosenScan {
  std::set<size_t> key_lengths;  // of the encrypted ones
  bool any = false, encrypted = false;
  uint8_t encryption = 0, mode = 0, order = 0;  // of the first encrypted member
  uint8_t compression = 0;                      // of the first member
};
// Reads the headers of the chosen members; the headers tell the triple-DES order that the
// listing leaves out. Returns 1, or 0 when a container cannot be opened (reported).
int ScanChosen(Context& ctx, const std::vector<ContainerEntry>& containers, ChosenScan* scan);

// The key length of a member's cipher: the length of the key-file keys that encrypt takes for it
// (the longest key for codes without a key of their own).
size_t MemberKeyLength(const MemberHeader& rec);

// The key of a run over members with the key lengths lengths (from a key file, which must then
// serve one length) or, when encrypted or a descriptor is given, as text or hex; the IV option is
// read and ignored. Returns kExitCompleted, or the exit status after saying why not.
int ObtainRunKey(Context& ctx, const std::string& command, const KeySource& keys,
                 const std::set<size_t>& lengths, bool encrypted, Secret* key_hex);

// text as a JSON string: UTF-8 kept, '"', '\' and control characters escaped; each byte that is
// not part of a valid UTF-8 sequence becomes \u00XX, the code point of the same number.
std::string JsonString(const std::string& text);
// A FILETIME as ISO 8601 UTC, "1998-03-05T14:07:09Z".
std::string IsoTime(FILETIME time);
// The members of the container at path, in reading order, as one JSON object:
// {"container": ..., "members": [{"name", ["name_hex",] "original_size", "stored_size",
// "modified", "created", "accessed", "crc", "encryption", "cipher", "compression"}, ...]}.
// Returns 1, or 0 when the container cannot be read to its end (reported).
int MembersJson(Context& ctx, const std::string& path, std::string* text);

}  // namespace crv
