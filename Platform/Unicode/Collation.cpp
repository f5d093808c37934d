#include "Platform/Unicode/Collation.hpp"

#include <memory>
#include <optional>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>

namespace platform::unicode {
namespace {

std::unique_ptr<icu::Collator> makeCollator(std::optional<icu::Collator::ECollationStrength> strength) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::getDefault();
    // Without a configured locale (LANG=C) ICU picks en_US_POSIX, whose
    // collation orders by code point; the root order is the better guess.
    if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    if (strength) made->setStrength(*strength);
    return made;
}

// A collator is costly to make and not to be shared between threads while
// in use, so each thread keeps its own.
icu::Collator* primaryCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = makeCollator(icu::Collator::PRIMARY);
    return collator.get();
}

icu::Collator* defaultCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = makeCollator(std::nullopt);
    return collator.get();
}

int compareWith(icu::Collator* collator, std::string_view a, std::string_view b) {
    if (collator == nullptr) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                    icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return static_cast<int>(result);
}

}  // namespace

int compareIgnoringCaseAndDiacritics(std::string_view a, std::string_view b) {
    return compareWith(primaryCollator(), a, b);
}

int compareInUserLocale(std::string_view a, std::string_view b) { return compareWith(defaultCollator(), a, b); }

}  // namespace platform::unicode
