// The string table: every user-visible text of the system, addressed by its number.
#pragma once

namespace crv {

// The text of string number id, or nullptr when the table has no such entry.
const char* LoadString(unsigned id);

}  // namespace crv
