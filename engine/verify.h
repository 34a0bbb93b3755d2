// Testing a container without extracting it: each member's data decrypted and decompressed to
// nowhere and checked against the CRC its header holds.
#pragma once
#include <cstdint>
#include <string>

#include "container.h"
#include "file.h"
#include "job.h"
#include "secure.h"

namespace crv {

// What verify found for one member.
struct MemberCheck {
  bool crc_checked = false;  // false for the CRV32 codes, which carry no CRC of their data
  uint32_t crc = 0;          // the CRC computed (of what the header's CRC covers)
};

// Checks the member whose data starts at the current position of container, decrypted with
// key_hex (hex digits; each cipher takes the first it needs) and the IV of its header. The data
// is copied to a temporary file of temp_folder (the system's when empty) and read from there; no
// decrypted data is written anywhere. The position is left after the member's data. Returns 1
// when the member is intact (or, for the CRV32 codes, was decrypted); 0 with the status set after
// reporting through ctx: 2551 / 2552 unknown codes, 2007 data cut short, 2559 CRC error, the
// drivers' and decompression's own failures, 2581 aborted.
int verify(Context& ctx, File& container, const MemberHeader& rec, const Secret& key_hex,
           const std::string& temp_folder, MemberCheck* check);

}  // namespace crv
