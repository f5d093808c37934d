#pragma once

#include <string>
#include <variant>

namespace quillary {

enum class ComparisonResult { ascending, same, descending };

// The typed value of one table cell, by which rows are ordered.
class SortValue {
public:
    static SortValue text(std::string value) { return SortValue(Text{std::move(value)}); }
    static SortValue number(double value) { return SortValue(value); }
    // ISO 8601 text, ordered as plain text.
    static SortValue date(std::string value) { return SortValue(Date{std::move(value)}); }

    // Texts as the user's locale orders them, ignoring case and diacritics;
    // numbers by value; dates by code points. Values of two kinds compare
    // the same.
    static ComparisonResult compare(const SortValue& a, const SortValue& b);

    bool operator==(const SortValue&) const = default;

private:
    struct Text {
        std::string value;
        bool operator==(const Text&) const = default;
    };
    struct Date {
        std::string value;
        bool operator==(const Date&) const = default;
    };

    explicit SortValue(std::variant<Text, double, Date> value) : value_(std::move(value)) {}

    std::variant<Text, double, Date> value_;
};

}  // namespace quillary
