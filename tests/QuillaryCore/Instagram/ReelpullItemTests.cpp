#include "QuillaryCore/Instagram/ReelpullItem.hpp"

#include <gtest/gtest.h>

#include "Platform/Files/FileError.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/QuillaryCore/Instagram/MockReelpullClient.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

namespace {

ReelpullItem fullItem() {
    return ReelpullItem{"https://cdn.example/a.mp4",
                        "clip.mp4",
                        "AbC_1",
                        "A caption\nwith two lines",
                        TimeText::parse("2024-05-01T12:00:00Z", TimeText::Accept::zonedWholeSeconds),
                        "video"};
}

}  // namespace

TEST(ReelpullItem, JSONFormRoundTripsWithItsKeysInOrder) {
    nlohmann::ordered_json json = fullItem().toJSON();
    EXPECT_EQ(json.dump(),
              R"({"url":"https://cdn.example/a.mp4","filename":"clip.mp4","shortcode":"AbC_1",)"
              R"("caption":"A caption\nwith two lines","timestamp":"2024-05-01T12:00:00Z","media_type":"video"})");
    EXPECT_EQ(ReelpullItem::fromJSON(nlohmann::json::parse(json.dump())), fullItem());

    ReelpullItem bare = ReelpullItem::fromJSON(nlohmann::json::parse(R"({"url": "u", "filename": ""})"));
    EXPECT_EQ(bare, (ReelpullItem{"u", "", {}, {}, {}, {}}));
    EXPECT_EQ(bare.toJSON().dump(), R"({"url":"u","filename":""})");
    EXPECT_EQ(ReelpullItem::fromJSON(nlohmann::json::parse(R"({"url": "u", "filename": "", "caption": null})")), bare);
    EXPECT_EQ(ReelpullItem::fromJSON(nlohmann::json::parse(R"({"url": "u", "filename": "", "mediaType": "video"})")),
              bare);
}

TEST(ReelpullItem, EqualityTellsAbsentFromPresent) {
    ReelpullItem withCaption = fullItem();
    ReelpullItem without = fullItem();
    without.caption = std::nullopt;
    EXPECT_NE(withCaption, without);
    without.caption = "";
    EXPECT_NE(withCaption, without);
}

TEST(ReelpullItem, RefusesWhatIsNoItem) {
    const char* documents[] = {
        R"({"filename": "f"})",
        R"({"url": "u"})",
        R"({"url": 5, "filename": "f"})",
        R"({"url": "u", "filename": "f", "media_type": 3})",
        R"({"url": "u", "filename": "f", "timestamp": "2024-05-01T12:00:00.5Z"})",
        R"({"url": "u", "filename": "f", "timestamp": "2024-05-01 12:00"})",
        R"(["u", "f"])",
    };
    for (const char* document : documents) {
        EXPECT_THROW(ReelpullItem::fromJSON(nlohmann::json::parse(document)), ReelpullItemDecodingError) << document;
    }
}

TEST(MockReelpullClient, ListsItsItemsForEveryProfile) {
    auto client = MockReelpullClient::fromJSONData(
        R"([{"url": "a", "filename": "a.jpg", "shortcode": "A", "timestamp": "2024-05-01T12:00:00+02:00"},
            {"url": "b", "filename": "b.mp4", "media_type": "video"}])");
    auto items = client.enumerate("someone");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].shortcode, "A");
    EXPECT_EQ(items[0].timestamp, TimeText::parse("2024-05-01T10:00:00Z", TimeText::Accept::zonedWholeSeconds));
    EXPECT_EQ(items[1].mediaType, "video");
    EXPECT_EQ(client.enumerate("someone.else"), items);

    EXPECT_TRUE(MockReelpullClient::fromJSONData("[]").enumerate("anyone").empty());
}

TEST(MockReelpullClient, FixturesFailAsAWhole) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "items.json", R"([{"url": "a", "filename": "a.jpg"}])");
    EXPECT_EQ(MockReelpullClient::fromFixture(dir / "items.json").items().size(), 1u);

    testsupport::writeFile(dir / "fraction.json",
                           R"([{"url": "a", "filename": "a"},
                               {"url": "b", "filename": "b", "timestamp": "2024-05-01T12:00:00.250Z"}])");
    EXPECT_THROW(MockReelpullClient::fromFixture(dir / "fraction.json"), ReelpullItemDecodingError);
    for (const char* text : {"{}", "not json", R"([{"url": "a"}])"}) {
        EXPECT_THROW(MockReelpullClient::fromJSONData(text), ReelpullItemDecodingError) << text;
    }
    EXPECT_THROW(MockReelpullClient::fromFixture(dir / "missing.json"), platform::files::FileError);
}
