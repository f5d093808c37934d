#include "QuillaryCore/Events/EventMatcher.hpp"

#include <gtest/gtest.h>

using namespace quillary;

TEST(EventMatcher, FromRawString) {
    const auto all = EventMatcher::fromRawString("");
    EXPECT_EQ(all.kind(), EventMatcher::Kind::all);
    EXPECT_TRUE(all.matches(Event("anything")));

    const auto prefix = EventMatcher::fromRawString("episode.");
    EXPECT_EQ(prefix.kind(), EventMatcher::Kind::prefix);
    EXPECT_EQ(prefix.text(), "episode.");
    EXPECT_TRUE(prefix.matches(Event("episode.failed")));
    EXPECT_FALSE(prefix.matches(Event("episodes.x")));

    const auto exact = EventMatcher::fromRawString("episode");
    EXPECT_EQ(exact.kind(), EventMatcher::Kind::exact);
    EXPECT_TRUE(exact.matches(Event("episode")));
    EXPECT_FALSE(exact.matches(Event("episode.failed")));
}

TEST(EventMatcher, PrefixKeepsItsDotAndPredicateDecides) {
    EXPECT_TRUE(EventMatcher::prefix("run.").matches(Event("run.started")));
    EXPECT_FALSE(EventMatcher::prefix("run.").matches(Event("runner.started")));
    EXPECT_TRUE(EventMatcher::prefix("").matches(Event("queue.paused")));
    const auto withShow = EventMatcher::predicate([](const Event& e) { return e.showSlug == "a"; });
    EXPECT_TRUE(withShow.matches(Event("x", "a")));
    EXPECT_FALSE(withShow.matches(Event("x", "b")));
}
