// The local time of day, for the time stamps of the log.
#pragma once
#include <ctime>

namespace crv {

// The current local time, broken down in the process's time zone.
struct tm LocalTimeNow();

}  // namespace crv
