// Today's date for the "Generated on" lines of the pages.
#pragma once

#include <string>

namespace gyx::report {

// The current date in the system's local time zone as "YYYY-MM-DD"
// (four-digit year, two-digit month and day). Cannot fail.
std::string local_date_text();

}  // namespace gyx::report
