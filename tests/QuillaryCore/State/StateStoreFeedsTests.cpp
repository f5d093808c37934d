#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using quillary::EpisodeStatus;
using quillary::NewEpisode;
using statetest::StateStoreTest;

namespace {

std::size_t countLines(const std::string& message) {
    std::size_t n = 0;
    for (const auto& line : quillary::LogStore::shared().snapshot()) n += line.message == message ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(StateStoreTest, AFeedUpsertInsertsOnceAndThenOnlyRefreshesTheFeedColumns) {
    auto first = store.episodes().upsertEpisodeFromFeed("show-a", "g", "T1", "2024-01-01", "https://x/1.mp3", 100,
                                                        EpisodeStatus::pending);
    EXPECT_EQ(first, (NewEpisode{"g", "T1"}));
    auto row = store.episodes().episode("g");
    EXPECT_EQ(row->statusText, "pending");
    EXPECT_EQ(row->priority, 0);
    EXPECT_EQ(row->durationSec, 100);

    const std::size_t before = countLines("DB upsert episode from feed");
    EXPECT_FALSE(store.episodes().upsertEpisodeFromFeed("show-a", "g", "T1", "2024-01-01", "https://x/1.mp3", 100,
                                                        EpisodeStatus::pending));
    EXPECT_EQ(countLines("DB upsert episode from feed"), before);  // no change, no line

    sql("UPDATE episodes SET status = 'done', priority = 7, attempts = 2, transcript_path = '/t.md' WHERE guid = 'g'");
    EXPECT_FALSE(store.episodes().upsertEpisodeFromFeed("show-b", "g", "T2", "2024-02-02", "https://x/2.mp3",
                                                        std::nullopt, EpisodeStatus::deferred));
    EXPECT_EQ(statetest::lastLogLine("DB upsert episode from feed")->context,
              (quillary::LogContext{{"guid", "g"}, {"show", "show-b"}, {"new", "false"}}));
    row = store.episodes().episode("g");
    EXPECT_EQ(row->title, "T2");
    EXPECT_EQ(row->pubDate, "2024-02-02");
    EXPECT_EQ(row->mp3Url, "https://x/2.mp3");
    EXPECT_EQ(row->durationSec, 100);  // a feed without a duration keeps the stored one
    EXPECT_EQ(row->showSlug, "show-a");
    EXPECT_EQ(row->statusText, "done");
    EXPECT_EQ(row->priority, 7);
    EXPECT_EQ(row->attempts, 2);
    EXPECT_EQ(row->transcriptPath, "/t.md");

    store.episodes().upsertEpisodeFromFeed("show-a", "g", "T2", "2024-02-02", "https://x/2.mp3", 250,
                                           EpisodeStatus::pending);
    EXPECT_EQ(store.episodes().episode("g")->durationSec, 250);
}

TEST_F(StateStoreTest, AFeedUpsertStoresTheInitialStatusOfANewRow) {
    store.episodes().upsertEpisodeFromFeed("show-a", "d", "T", "2024-01-01", "", std::nullopt, EpisodeStatus::deferred);
    EXPECT_EQ(store.episodes().episode("d")->statusText, "deferred");
    EXPECT_FALSE(store.episodes().episode("d")->durationSec);
}

TEST_F(StateStoreTest, InstagramTitlesComeFromTheTrimmedCaption) {
    struct Case {
        std::optional<std::string> caption;
        std::string expectedTitle;
    };
    const std::string longCaption(200, 'x');
    const Case cases[] = {
        {"  Hello world \n", "Hello world"},
        {longCaption, std::string(80, 'x')},
        {"   \n\t ", "SC"},
        {std::nullopt, "SC"},
        {std::string(79, 'a') + "e\xCC\x81" + "zz", std::string(79, 'a') + "e\xCC\x81"},  // 80 characters, not bytes
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string show = "ig-" + std::to_string(n++);
        auto inserted =
            store.episodes().upsertInstagramEpisode(show, "SC" + std::to_string(n), c.caption, "video", std::nullopt,
                                                    "someone", "2024-01-01", EpisodeStatus::pending);
        ASSERT_TRUE(inserted);
        std::string expected = c.expectedTitle == "SC" ? "SC" + std::to_string(n) : c.expectedTitle;
        EXPECT_EQ(inserted->title, expected);
        auto row = store.episodes().episode(inserted->guid);
        EXPECT_EQ(row->caption, c.caption);  // kept exactly as given
        EXPECT_EQ(row->mp3Url, "");
        EXPECT_EQ(row->igShortcode, "SC" + std::to_string(n));
        EXPECT_EQ(row->igProfile, "someone");
        EXPECT_EQ(row->mediaType, "video");
    }
}

TEST_F(StateStoreTest, AStoredInstagramPostIsNeverChanged) {
    auto first = store.episodes().upsertInstagramEpisode("ig", "ABC", "first", std::nullopt, "https://cdn/1.mp4", "p",
                                                         "2024-01-01", EpisodeStatus::pending);
    EXPECT_EQ(first, (NewEpisode{"ig:ABC", "first"}));
    EXPECT_FALSE(store.episodes().upsertInstagramEpisode("ig", "ABC", "second", "image", "https://cdn/2.mp4", "p",
                                                         "2024-02-01", EpisodeStatus::deferred));
    auto row = store.episodes().episode("ig:ABC");
    EXPECT_EQ(row->title, "first");
    EXPECT_EQ(row->mp3Url, "https://cdn/1.mp4");
    EXPECT_FALSE(row->mediaType);
}

TEST_F(StateStoreTest, EnqueueFrontMakesAnyEpisodePendingAheadOfUpNext) {
    store.episodes().upsert(makeEpisode("g"));
    sql("UPDATE episodes SET status = 'done', attempts = 3, error_text = 'e' WHERE guid = 'g'");
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
    store.episodes().enqueueFront("g");
    auto row = store.episodes().episode("g");
    EXPECT_EQ(row->statusText, "pending");
    EXPECT_GE(row->priority, before);
    EXPECT_GT(row->priority, 1'000'000);
    EXPECT_EQ(row->attempts, 3);
    EXPECT_EQ(row->errorText, "e");
    EXPECT_NO_THROW(store.episodes().enqueueFront("unknown"));
}
