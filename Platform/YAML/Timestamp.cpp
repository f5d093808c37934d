#include "Platform/YAML/Timestamp.hpp"

#include <fmt/format.h>

namespace platform::yaml {
namespace {

using namespace std::chrono;

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++position_;
        return true;
    }
    // Between `minDigits` and `maxDigits` decimal digits.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits) {
        std::size_t start = position_;
        int value = 0;
        while (!atEnd() && position_ - start < maxDigits && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
            ++position_;
        }
        if (position_ - start < minDigits) return std::nullopt;
        return value;
    }
    // The digits of a fraction as nanoseconds; at least one digit.
    std::optional<std::int64_t> fraction() {
        std::size_t start = position_;
        std::int64_t nanos = 0;
        std::int64_t scale = 100'000'000;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            nanos += (peek() - '0') * scale;
            scale /= 10;
            ++position_;
        }
        if (position_ == start) return std::nullopt;
        return nanos;
    }
    void skipBlanks() {
        while (peek() == ' ' || peek() == '\t') ++position_;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

std::optional<sys_days> readDate(Cursor& cursor) {
    auto year = cursor.number(4, 4);
    if (!year || !cursor.take('-')) return std::nullopt;
    auto month = cursor.number(1, 2);
    if (!month || !cursor.take('-')) return std::nullopt;
    auto day = cursor.number(1, 2);
    if (!day) return std::nullopt;
    year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                        std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok()) return std::nullopt;
    return sys_days(date);
}

// The zone as an offset east of UTC.
std::optional<minutes> readZone(Cursor& cursor) {
    cursor.skipBlanks();
    if (cursor.atEnd()) return minutes(0);
    if (cursor.take('Z')) return minutes(0);
    int sign = cursor.take('-') ? -1 : (cursor.take('+') ? 1 : 0);
    if (sign == 0) return std::nullopt;
    auto hours = cursor.number(1, 2);
    if (!hours) return std::nullopt;
    int mins = 0;
    if (cursor.take(':')) {
        auto value = cursor.number(2, 2);
        if (!value) return std::nullopt;
        mins = *value;
    }
    return minutes(sign * (*hours * 60 + mins));
}

}  // namespace

std::optional<system_clock::time_point> parseTimestamp(std::string_view text) {
    Cursor cursor(text);
    auto date = readDate(cursor);
    if (!date) return std::nullopt;
    if (cursor.atEnd()) return system_clock::time_point(*date);
    if (!cursor.take('T') && !cursor.take('t')) {
        if (cursor.peek() != ' ' && cursor.peek() != '\t') return std::nullopt;
        cursor.skipBlanks();
    }
    auto hour = cursor.number(1, 2);
    if (!hour || !cursor.take(':')) return std::nullopt;
    auto minute = cursor.number(2, 2);
    if (!minute || !cursor.take(':')) return std::nullopt;
    auto second = cursor.number(2, 2);
    if (!second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    std::int64_t nanos = 0;
    if (cursor.take('.')) {
        auto value = cursor.fraction();
        if (!value) return std::nullopt;
        nanos = *value;
    }
    auto zone = readZone(cursor);
    if (!zone || !cursor.atEnd()) return std::nullopt;
    auto local = sys_days(*date) + hours(*hour) + minutes(*minute) + seconds(*second) + nanoseconds(nanos);
    return time_point_cast<system_clock::duration>(local - *zone);
}

std::string formatTimestamp(system_clock::time_point time) {
    auto millis = floor<milliseconds>(time);
    auto day = floor<days>(millis);
    year_month_day date(day);
    hh_mm_ss clock(millis - day);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    if (clock.subseconds().count() != 0) text += fmt::format(".{:03}", clock.subseconds().count());
    return text + "Z";
}

}  // namespace platform::yaml
