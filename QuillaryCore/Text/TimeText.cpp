#include "QuillaryCore/Text/TimeText.hpp"

#include <cstddef>
#include <cstdint>
#include <ctime>

#include <fmt/format.h>

namespace quillary {
namespace {

using std::chrono::system_clock;

std::string dayText(std::chrono::year_month_day day) {
    return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                       static_cast<unsigned>(day.day()));
}

std::string dateAndTimeText(system_clock::time_point time, bool withMilliseconds, std::string_view zone) {
    using namespace std::chrono;
    const auto millis = floor<milliseconds>(time);
    const auto day = floor<days>(millis);
    const year_month_day date{day};
    const hh_mm_ss clock{millis - day};
    std::string text = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    if (withMilliseconds) text += fmt::format(".{:03d}", clock.subseconds().count());
    return text + std::string(zone);
}

// Reads a time text left to right; every read either consumes what it
// expects or leaves `ok` false.
class TimeTextReader {
public:
    explicit TimeTextReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }
    bool ok() const { return ok_; }

    bool peek(char c) const { return position_ < text_.size() && text_[position_] == c; }

    void expect(char c) {
        if (ok_ && peek(c)) {
            ++position_;
        } else {
            ok_ = false;
        }
    }

    int digits(std::size_t count) {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!ok_ || position_ >= text_.size() || !isDigit(text_[position_])) {
                ok_ = false;
                return 0;
            }
            value = value * 10 + (text_[position_++] - '0');
        }
        return value;
    }

    // "yyyy-MM-dd'T'HH:mm:ss", as if it were UTC.
    system_clock::time_point dateAndTime() {
        const int year = digits(4);
        expect('-');
        const int month = digits(2);
        expect('-');
        const int day = digits(2);
        expect('T');
        const int hour = digits(2);
        expect(':');
        const int minute = digits(2);
        expect(':');
        const int second = digits(2);
        const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                               std::chrono::day(day)};
        if (!ok_ || !date.ok() || hour > 23 || minute > 59 || second > 59 || !representable(date)) {
            ok_ = false;
            return {};
        }
        return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
               std::chrono::seconds(second);
    }

    // ".d" to ".ddddddddd".
    std::chrono::nanoseconds fraction() {
        expect('.');
        std::int64_t nanos = 0;
        std::size_t count = 0;
        while (ok_ && position_ < text_.size() && isDigit(text_[position_]) && count < 9) {
            nanos = nanos * 10 + (text_[position_++] - '0');
            ++count;
        }
        if (count == 0) ok_ = false;
        for (; count < 9; ++count) nanos *= 10;
        return std::chrono::nanoseconds(nanos);
    }

    // "Z" or "±HH:MM": how far the written time is ahead of UTC.
    std::chrono::minutes zoneOffset() {
        if (peek('Z')) {
            ++position_;
            return std::chrono::minutes(0);
        }
        const bool ahead = peek('+');
        if (!ahead && !peek('-')) {
            ok_ = false;
            return {};
        }
        ++position_;
        const int hours = digits(2);
        expect(':');
        const int minutes = digits(2);
        if (hours > 23 || minutes > 59) ok_ = false;
        const std::chrono::minutes offset(hours * 60 + minutes);
        return ahead ? offset : -offset;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The clock counts nanoseconds in 64 bits (about 1678 to 2262); a day
    // outside that range would overflow, so it does not read.
    static bool representable(std::chrono::year_month_day date) {
        using std::chrono::days;
        static const auto earliest = std::chrono::ceil<days>(system_clock::time_point::min()) + days(1);
        static const auto latest = std::chrono::floor<days>(system_clock::time_point::max()) - days(1);
        const std::chrono::sys_days day(date);
        return day >= earliest && day <= latest;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

using Attempt = std::optional<system_clock::time_point> (*)(std::string_view);

std::optional<system_clock::time_point> finish(const TimeTextReader& reader, system_clock::time_point value) {
    if (!reader.ok() || !reader.atEnd()) return std::nullopt;
    return value;
}

std::optional<system_clock::time_point> internetDateTimeWithFraction(std::string_view text) {
    TimeTextReader reader(text);
    auto value = reader.dateAndTime();
    value += reader.fraction();
    value -= reader.zoneOffset();
    return finish(reader, value);
}

std::optional<system_clock::time_point> internetDateTime(std::string_view text) {
    TimeTextReader reader(text);
    auto value = reader.dateAndTime();
    value -= reader.zoneOffset();
    return finish(reader, value);
}

std::optional<system_clock::time_point> localPatternWithFraction(std::string_view text) {
    TimeTextReader reader(text);
    auto value = reader.dateAndTime();
    value += reader.fraction();
    return finish(reader, value);
}

std::optional<system_clock::time_point> localPattern(std::string_view text) {
    TimeTextReader reader(text);
    auto value = reader.dateAndTime();
    return finish(reader, value);
}

}  // namespace

std::string TimeText::utcDay(TimePoint time) {
    return dayText(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(time)});
}

std::string TimeText::localDay(TimePoint time, int daysLater) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::chrono::year_month_day picked{std::chrono::year(local.tm_year + 1900),
                                             std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                             std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    return dayText(std::chrono::year_month_day{std::chrono::sys_days(picked) + std::chrono::days(daysLater)});
}

std::string TimeText::utcSeconds(TimePoint time) {
    return dateAndTimeText(time, false, "Z");
}

std::string TimeText::utcMilliseconds(TimePoint time) {
    return dateAndTimeText(time, true, "Z");
}

std::string TimeText::utcSecondsWithOffset(TimePoint time) {
    return dateAndTimeText(time, false, "+00:00");
}

std::string TimeText::utcMicroseconds(TimePoint time) {
    // Rounding to whole microseconds first lets a fraction that rounds up
    // carry into the seconds instead of printing seven digits.
    const auto micros = std::chrono::round<std::chrono::microseconds>(time);
    const auto day = std::chrono::floor<std::chrono::days>(micros);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(micros - day);
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:06d}+00:00", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count(), clock.subseconds().count());
}

std::optional<TimeText::TimePoint> TimeText::parse(std::string_view text, Accept accept) {
    if (accept == Accept::zonedWithFraction) return internetDateTimeWithFraction(text);
    if (accept == Accept::zonedWholeSeconds) return internetDateTime(text);
    for (Attempt attempt : {internetDateTimeWithFraction, internetDateTime, localPatternWithFraction, localPattern}) {
        if (auto value = attempt(text)) return value;
    }
    return std::nullopt;
}

}  // namespace quillary
