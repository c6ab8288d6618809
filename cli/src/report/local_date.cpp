#include "report/local_date.h"

#include <ctime>

namespace gyx::report {

std::string local_date_text() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  tzset();  // localtime_r need not read the time zone settings itself
  localtime_r(&now, &local);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return std::string(text, n);
}

}  // namespace gyx::report
