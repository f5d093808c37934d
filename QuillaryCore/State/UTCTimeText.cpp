#include "QuillaryCore/State/UTCTimeText.hpp"

#include <fmt/format.h>

namespace quillary {

std::string utcTimeText(std::chrono::system_clock::time_point time, bool withMilliseconds) {
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(time);
    const auto day = floor<days>(millis);
    const year_month_day date{day};
    const hh_mm_ss clock{millis - day};
    std::string text = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    if (withMilliseconds) text += fmt::format(".{:03d}", clock.subseconds().count());
    return text + "Z";
}

}  // namespace quillary
