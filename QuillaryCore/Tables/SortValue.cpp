#include "QuillaryCore/Tables/SortValue.hpp"

#include "Platform/Unicode/Collation.hpp"

namespace quillary {
namespace {

template <typename T>
ComparisonResult byOrder(const T& a, const T& b) {
    if (a < b) return ComparisonResult::ascending;
    if (b < a) return ComparisonResult::descending;
    return ComparisonResult::same;
}

}  // namespace

ComparisonResult SortValue::compare(const SortValue& a, const SortValue& b) {
    if (const auto* x = std::get_if<double>(&a.value_)) {
        if (const auto* y = std::get_if<double>(&b.value_)) return byOrder(*x, *y);
    }
    if (const auto* x = std::get_if<Date>(&a.value_)) {
        // std::string compares bytes, and UTF-8 bytes sort as code points.
        if (const auto* y = std::get_if<Date>(&b.value_)) return byOrder(x->value, y->value);
    }
    if (const auto* x = std::get_if<Text>(&a.value_)) {
        if (const auto* y = std::get_if<Text>(&b.value_)) {
            int order = platform::unicode::compareIgnoringCaseAndDiacritics(x->value, y->value);
            return byOrder(order, 0);
        }
    }
    return ComparisonResult::same;
}

}  // namespace quillary
