// The filter set of a walk of crv98-cli: a filter file (--filter-file) or the stored set
// (--filters stored), and the test that a file named on the command line passes it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "job.h"

namespace crv {

struct FilterSet;
struct FilterSettings;

// The stored set's fields as plain numbers: the settings' and the filters' date records are two
// types of one name, which no file can see both of.
struct StoredFilter {
  std::string name;
  int32_t name_all = 1, case_sensitive = 0, sub_folder = 0;
  int32_t date_all = 1, date_type = 4, months = 3, days = 30;
  std::array<uint16_t, 8> from{}, to{};  // year, month, day of week, day, hour, minute, second, ms
  int32_t size_all = 1, size_type = 4;
  uint32_t size_min = 0, size_max = 10000, at_least = 1, at_most = 10000;
  int32_t attribute_all = 1, attribute_exact = 0;
  uint32_t attributes = 167;
};

// The stored set of the settings.
StoredFilter StoredFilterOf(const FilterSettings& stored);

// What the options chose: no filter, a filter file, or the stored set.
struct FilterChoice {
  std::string file;     // --filter-file FILE
  bool stored = false;  // --filters stored
  bool any() const { return stored || !file.empty(); }
};

// The set of choice: none without a choice, the filter file loaded (its failure reported through
// ctx) or the stored set. Returns 1, or 0 when the file could not be loaded.
int MakeFilterSet(Context& ctx, const FilterChoice& choice, const StoredFilter& stored,
                  std::shared_ptr<const FilterSet>* set);

// 1 when the file at path passes set; 0 when it does not or cannot be found (reported).
int FilePassesFilter(Context& ctx, const FilterSet& set, const std::string& path);

}  // namespace crv
