#include "QuillaryCore/Instagram/InstagramEnumerator.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

#include <gtest/gtest.h>

#include "tests/QuillaryCore/Instagram/MockReelpullClient.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;

namespace {

ReelpullItem item(std::optional<std::string> shortcode, const char* date = nullptr) {
    ReelpullItem result;
    result.url = "https://cdn.example/" + shortcode.value_or("none");
    result.shortcode = std::move(shortcode);
    if (date) result.timestamp = TimeText::parse(date, TimeText::Accept::zonedWholeSeconds);
    return result;
}

std::vector<std::string> shortcodes(const std::vector<ReelpullItem>& items) {
    std::vector<std::string> result;
    for (const ReelpullItem& each : items) result.push_back(each.shortcode.value_or("-"));
    return result;
}

class FailingClient : public ReelpullClient {
public:
    std::vector<ReelpullItem> enumerate(const std::string&, std::stop_token) const override {
        throw ReelpullClientError::subprocessFailed(1, "login required");
    }
};

}  // namespace

TEST(InstagramEnumerator, FindsNewPostsAndTheNewestCursor) {
    struct Case {
        const char* name;
        std::vector<ReelpullItem> listing;
        std::set<std::string> known;
        std::optional<std::string> cursor;
        std::vector<std::string> wantedNew;
        std::optional<std::string> wantedCursor;
    };
    const Case cases[] = {
        {"known shortcodes are skipped",
         {item("A", "2024-05-03T00:00:00Z"), item("B", "2024-05-02T00:00:00Z"), item("C", "2024-05-01T00:00:00Z")},
         {"B"}, "old", {"A", "C"}, "A"},
        {"the newest post moves the cursor even when known",
         {item("A", "2024-05-01T00:00:00Z"), item("B", "2024-05-09T00:00:00Z")}, {"B"}, "old", {"A"}, "B"},
        {"undated listings keep the cursor passed in", {item("A"), item("B")}, {}, "old", {"A", "B"}, "old"},
        {"undated listings without a cursor give none", {item("A")}, {}, std::nullopt, {"A"}, std::nullopt},
        {"equal times keep the first listed",
         {item("A", "2024-05-01T00:00:00Z"), item("B", "2024-05-02T00:00:00Z"), item("C", "2024-05-02T00:00:00Z")},
         {}, std::nullopt, {"A", "B", "C"}, "B"},
        {"items without shortcode are neither new nor cursor",
         {item(std::nullopt, "2030-01-01T00:00:00Z"), item("A", "2024-05-01T00:00:00Z")}, {}, std::nullopt, {"A"},
         "A"},
        {"a repeated unknown shortcode is listed twice", {item("A"), item("A")}, {}, std::nullopt, {"A", "A"},
         std::nullopt},
        {"comparison is case-sensitive", {item("abc")}, {"ABC"}, std::nullopt, {"abc"}, std::nullopt},
        {"an empty listing gives no cursor", {}, {"A"}, "old", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        MockReelpullClient client(c.listing);
        auto result = InstagramEnumerator::enumerate("show-a", "someone", c.known, c.cursor, client);
        EXPECT_EQ(shortcodes(result.newItems), c.wantedNew) << c.name;
        EXPECT_EQ(result.newCursor, c.wantedCursor) << c.name;
        EXPECT_TRUE(result.deletedShortcodes.empty()) << c.name;
    }
}

TEST(InstagramEnumerator, PassesClientFailuresOn) {
    FailingClient client;
    try {
        InstagramEnumerator::enumerate("show-a", "someone", {}, "old", client);
        FAIL() << "no error";
    } catch (const ReelpullClientError& error) {
        EXPECT_EQ(error.kind(), ReelpullClientError::Kind::subprocessFailed);
        EXPECT_EQ(error.detail(), "login required");
    }
}

class InstagramEnumeratorCursorTest : public statetest::StateStoreTest {};

TEST_F(InstagramEnumeratorCursorTest, PersistsTheCursorWithTheTime) {
    InstagramEnumerator::persistCursor("show-a", "A", store);
    InstagramEnumerator::persistCursor("show-a", "B", store);
    auto cursor = store.instagram().instagramCursor("show-a");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->lastShortcodeSeen, "B");
    EXPECT_TRUE(cursor->lastEnumerationAt.ends_with("+00:00")) << cursor->lastEnumerationAt;
    EXPECT_TRUE(TimeText::parse(cursor->lastEnumerationAt, TimeText::Accept::zonedWholeSeconds));
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM instagram_enumeration_cursor"), 1);
}
