#include "QuillaryCore/Ingest/FeedBackoff.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "QuillaryCore/State/StateStore.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "QuillaryCore/Text/WholeNumber.hpp"

namespace quillary {
namespace {

using std::chrono::system_clock;

// The count stored so far plus this failure; absent or not a whole number
// reads as 0. The largest count stays, rather than overflowing.
std::int64_t nextFailureCount(const std::string& showSlug, StateStore& store) {
    const auto stored = store.meta().metaValue(FeedBackoff::failCountPrefix + showSlug);
    const std::int64_t count = parseWholeNumber(stored.value_or("0")).value_or(0);
    return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

void recordFailure(const std::string& showSlug, StateStore& store, std::int64_t count,
                   std::optional<system_clock::time_point> backoffUntil) {
    store.meta().setMeta(FeedBackoff::failCountPrefix + showSlug, std::to_string(count));
    if (backoffUntil)
        store.meta().setMeta(FeedBackoff::backoffUntilPrefix + showSlug, TimeText::utcMicroseconds(*backoffUntil));
    store.meta().setMeta(FeedBackoff::healthPrefix + showSlug, "fail");
}

}  // namespace

bool FeedBackoff::inBackoff(const std::string& showSlug, StateStore& store, system_clock::time_point now) {
    const auto stored = store.meta().metaValue(backoffUntilPrefix + showSlug);
    if (!stored || stored->empty()) return false;
    const auto until = TimeText::parse(*stored);
    return until && *until > now;
}

void FeedBackoff::onSuccess(const std::string& showSlug, StateStore& store) {
    store.meta().setMeta(failCountPrefix + showSlug, "0");
    store.meta().setMeta(backoffUntilPrefix + showSlug, "");
    store.meta().setMeta(healthPrefix + showSlug, "ok");
    store.meta().setMeta(failCategoryPrefix + showSlug, "");
    store.meta().setMeta(failMessagePrefix + showSlug, "");
    store.meta().setMeta(failAtPrefix + showSlug, "");
}

std::int64_t FeedBackoff::onFailure(const std::string& showSlug, StateStore& store, system_clock::time_point now) {
    const std::int64_t count = nextFailureCount(showSlug, store);
    std::optional<system_clock::time_point> until;
    if (count >= 3) until = now + backoffDuration(count);
    recordFailure(showSlug, store, count, until);
    return count;
}

std::int64_t FeedBackoff::onPermanentFailure(const std::string& showSlug, StateStore& store,
                                             system_clock::time_point now) {
    const std::int64_t count = std::max<std::int64_t>(nextFailureCount(showSlug, store), 3);
    recordFailure(showSlug, store, count, now + backoffDuration(count));
    return count;
}

std::chrono::seconds FeedBackoff::backoffDuration(std::int64_t failureCount) {
    using std::chrono::days;
    if (failureCount < 3) return std::chrono::seconds(0);
    if (failureCount == 3) return days(1);
    if (failureCount == 4) return days(3);
    return days(7);
}

}  // namespace quillary
