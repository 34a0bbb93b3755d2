// Filters: the four filter records of a filter set, a file's own data in the same records, the
// matching rules, the program's three sets and the filter file with its CRC line.
#pragma once
#include <cstdint>
#include <string>

#include "filetime.h"
#include "job.h"

namespace crv {

// Calendar date and time in the fields and order of a Win32 SYSTEMTIME (16 bytes).
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day_of_week = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

SystemTime SystemTimeFromFileTime(FILETIME time);
FILETIME FileTimeFromSystemTime(const SystemTime& time);

constexpr size_t kPatternMax = 259;  // characters of a pattern, as its 260-character field holds

struct NameFilter {
  int32_t all = 1;
  std::string pattern = "*";
  int32_t case_sensitive = 0;
  int32_t sub_folder = 0;  // "Check Sub-Folder too": match the full path, test folders too
};

enum DateFilterType { kDateBetween = 1, kDatePreviousMonths = 2, kDatePreviousDays = 4 };
struct DateFilter {
  int32_t all = 1;
  int32_t type = kDatePreviousDays;
  SystemTime from;
  SystemTime to;
  int32_t months = 3;
  int32_t days = 30;
};

enum SizeFilterType { kSizeBetween = 1, kSizeAtLeast = 2, kSizeAtMost = 4 };
struct SizeFilter {  // kilobytes
  int32_t all = 1;
  int32_t type = kSizeAtMost;
  uint32_t min = 0;
  uint32_t max = 10000;
  uint32_t at_least = 1;
  uint32_t at_most = 10000;
};

struct AttribFilter {
  int32_t all = 1;
  uint32_t attribute = 167;  // read-only, hidden, system, archive, normal
  int32_t exact = 0;
};

// A filter set, or a file's data in the same records (pattern = full path, from = to = last-write
// time, every size = size in KB, attribute = the file's attributes).
struct FilterSet {
  NameFilter name;
  DateFilter date;
  SizeFilter size;
  AttribFilter attrib;
};

// Sets the built-in defaults of all four records: from = today one year earlier at 00:00 and
// to = now (both UTC), taken at now. Returns 1.
int AllocateFilterMember(FilterSet* set, FILETIME now);
int AllocateFilterMember(FilterSet* set);
// Copies every field; of the from and to dates only year, month and day.
void CopyFilterSet(FilterSet* destination, const FilterSet& source);

// Fills data with the file's data. If the file cannot be found: message 2026 with op, the path
// and errno, reported through ctx; returns 0.
int GetFilterFromFile(const Context& ctx, const std::string& path, FilterSet* data,
                      const char* op = "GetFilterFromFile");

// 1 when the file of data passes all four filters of set, with the current UTC time now.
int MatchFilter(const FilterSet& set, const FilterSet& data, FILETIME now);
int MatchFilter(const FilterSet& set, const FilterSet& data);

// The program's three sets: loaded from the settings store, edited and matched against, and the
// copy the file display of the "Add Items" dialog was last drawn with. They belong to the
// interface thread's dialog, never to a run.
struct FilterSets {
  FilterSet stored;
  FilterSet working;
  FilterSet shown;
};
extern FilterSets g_filters;

// Puts all three sets at their defaults (start-up).
void InitFilterSets();
// The copies between the sets: when the "Add Items" dialog opens, when it refreshes its file
// display, and when it closes with OK (memory only).
void FiltersOnDialogOpen();
void FiltersOnDisplayRefresh();
void FiltersOnDialogOk();

// The body of a filter file for set (the text after the CRC line).
std::string FormatFilterBody(const FilterSet& set);
// Writes the CRC line and the body. Failures report 2000 or 2001 through ctx. Returns 1 or 0.
int SaveFilterToFile(const Context& ctx, const std::string& path, const FilterSet& set);
// Reads a filter file into set. Failures: 2014 (open), 2007 (read), 2559 (CRC differs; set left
// unchanged). Fields after the first text that does not fit the format keep their values.
// Returns 1 or 0.
int LoadFilterFromFile(const Context& ctx, const std::string& path, FilterSet* set);

}  // namespace crv
