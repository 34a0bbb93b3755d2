// Filter sets of crv98-cli from a filter file or the stored set.
#include "filters.h"

#include "filter.h"

namespace crv {

namespace {
// Copies the eight fields in StoredFilter's order (year, month, day of week, day, hour, minute,
// second, milliseconds) into a SystemTime, with no range check.
SystemTime TimeOf(const std::array<uint16_t, 8>& f) {
  SystemTime t;
  t.year = f[0];
  t.month = f[1];
  t.day_of_week = f[2];
  t.day = f[3];
  t.hour = f[4];
  t.minute = f[5];
  t.second = f[6];
  t.milliseconds = f[7];
  return t;
}
}  // namespace

// Clears *result first, so with no choice the caller gets a null set and a return of 1. The new
// set is stored in *result before it is filled, so the caller holds it even when loading the file
// fails. A filter file takes precedence over the stored set when both are chosen, and the stored
// fields are then ignored.
int MakeFilterSet(Context& ctx, const FilterChoice& choice, const StoredFilter& stored,
                  std::shared_ptr<const FilterSet>* result) {
  result->reset();
  if (!choice.any()) return 1;
  auto set = std::make_shared<FilterSet>();
  AllocateFilterMember(set.get());
  *result = set;
  if (!choice.file.empty()) return LoadFilterFromFile(ctx, choice.file, set.get());
  set->name.all = stored.name_all;
  // The pattern is cut to at most kPatternMax characters; a longer stored name keeps only its
  // start.
  set->name.pattern = stored.name.substr(0, kPatternMax);
  set->name.case_sensitive = stored.case_sensitive;
  set->name.sub_folder = stored.sub_folder;
  set->date.all = stored.date_all;
  set->date.type = stored.date_type;
  set->date.from = TimeOf(stored.from);
  set->date.to = TimeOf(stored.to);
  set->date.months = stored.months;
  set->date.days = stored.days;
  set->size.all = stored.size_all;
  set->size.type = stored.size_type;
  set->size.min = stored.size_min;
  set->size.max = stored.size_max;
  set->size.at_least = stored.at_least;
  set->size.at_most = stored.at_most;
  set->attrib.all = stored.attribute_all;
  set->attrib.attribute = stored.attributes;
  set->attrib.exact = stored.attribute_exact;
  return 1;
}

// Reads the file's own data into a fresh FilterSet with GetFilterFromFile, then lets MatchFilter
// compare it against set. A read failure returns 0 before any matching.
int FilePassesFilter(Context& ctx, const FilterSet& set, const std::string& path) {
  FilterSet data;
  if (!GetFilterFromFile(ctx, path, &data)) return 0;
  return MatchFilter(set, data);
}

}  // namespace crv
