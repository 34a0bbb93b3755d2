// Texts for display: shortened paths, numbers with thousands separators, file dates.
#pragma once
#include <cstdint>
#include <string>

#include "filetime.h"

namespace crv {

// A path of 50 characters or more is shortened to "folder../name", the folder part cut to
// max(3, 47 - name length) characters and back to its last separator.
std::string ShortenPath(const std::string& path);

// A number with the locale's thousands separator ("," where the locale has none).
std::string FormatThousands(uint64_t value);

// A number grouped as the locale's numbers are (LC_NUMERIC: its thousands separator and
// grouping); plain digits where the locale groups nothing, as the C locale does.
std::string FormatGrouped(uint64_t value);

// The calendar fields of a FILETIME without time-zone conversion, as "%10s  %8s": the date in
// the locale's short-date order and separator with a four-digit year, the time in 24-hour form
// with the locale's time separator, two digits per field.
std::string FormatDateText(FILETIME time);

// Whole seconds since 1970 of a FILETIME, from its calendar fields.
int64_t FileTimeToSeconds(FILETIME time);

}  // namespace crv
