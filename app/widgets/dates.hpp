// Dates of service timestamps as the lists show them: the date written in the
// text, day first ("2024-03-15T10:00:00Z" reads "15.03.2024"); no time zone
// is applied and no time of day is shown.
#pragma once

#include <string>
#include <string_view>

namespace app::widgets {

// The first ten bytes split at "-": three pieces give day.month.year; any
// other count gives the whole text unchanged.
std::string format_date(std::string_view timestamp);

} // namespace app::widgets
