#include "QuillaryCore/Models/Episode.hpp"

#include <gtest/gtest.h>

#include "Platform/SQLite/DatabaseError.hpp"
#include "Platform/SQLite/DatabaseQueue.hpp"

using namespace quillary;
using platform::sqlite::Connection;
using platform::sqlite::DatabaseQueue;
using platform::sqlite::Value;

namespace {

// The episodes table as first created, before the later columns existed.
constexpr const char* kFirstLayout = R"(
CREATE TABLE episodes (
  guid TEXT PRIMARY KEY, show_slug TEXT NOT NULL, title TEXT NOT NULL, pub_date TEXT NOT NULL,
  mp3_url TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending', mp3_path TEXT, transcript_path TEXT,
  attempted_at TEXT, completed_at TEXT, error_text TEXT, duration_sec INTEGER, word_count INTEGER,
  priority INTEGER DEFAULT 0, detected_language TEXT, mean_confidence REAL, error_category TEXT,
  attempts INTEGER DEFAULT 0))";

constexpr const char* kLaterColumns = R"(
ALTER TABLE episodes ADD COLUMN description TEXT;
ALTER TABLE episodes ADD COLUMN ig_shortcode TEXT;
ALTER TABLE episodes ADD COLUMN ig_profile TEXT;
ALTER TABLE episodes ADD COLUMN ig_kind TEXT;
ALTER TABLE episodes ADD COLUMN media_type TEXT;
ALTER TABLE episodes ADD COLUMN ocr_text TEXT;
ALTER TABLE episodes ADD COLUMN image_tags TEXT;
ALTER TABLE episodes ADD COLUMN transcript_origin TEXT;
ALTER TABLE episodes ADD COLUMN backfill_seq INTEGER;
ALTER TABLE episodes ADD COLUMN caption TEXT)";

Episode minimalEpisode() {
    Episode episode;
    episode.guid = "g1";
    episode.showSlug = "show";
    episode.title = "Title";
    episode.pubDate = "2024-03-05";
    episode.mp3Url = "https://example.com/a.mp3";
    episode.statusText = "pending";
    return episode;
}

Episode fullEpisode() {
    Episode episode = minimalEpisode();
    episode.mp3Path = "/tmp/a.mp3";
    episode.transcriptPath = "/tmp/a.md";
    episode.attemptedAt = "2024-03-05T07:08:09+00:00";
    episode.completedAt = "2024-03-05T08:08:09+00:00";
    episode.errorText = "e";
    episode.durationSec = 3600;
    episode.wordCount = 9000;
    episode.priority = 1000001;
    episode.detectedLanguage = "en";
    episode.meanConfidence = 0.93;
    episode.errorCategory = "download";
    episode.attempts = 2;
    episode.description = "notes";
    episode.igShortcode = "abc";
    episode.igProfile = "someone";
    episode.igKind = "post";
    episode.mediaType = "image";
    episode.ocrText = "text";
    episode.imageTags = "tags";
    episode.caption = "caption";
    episode.transcriptOrigin = "captions:manual";
    episode.backfillSeq = 4;
    return episode;
}

void insert(Connection& db, const Episode& episode) {
    std::string names, marks;
    std::vector<Value> values;
    for (const auto& [column, value] : episode.columnMap()) {
        names += (names.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    db.execute("INSERT INTO episodes (" + names + ") VALUES (" + marks + ")", values);
}

}  // namespace

TEST(Episode, RowFromTheFirstLayoutDecodesWithLaterFieldsAbsent) {
    auto queue = DatabaseQueue::inMemory();
    auto episode = queue.write([](Connection& db) {
        db.executeScript(kFirstLayout);
        db.execute(
            "INSERT INTO episodes (guid, show_slug, title, pub_date, mp3_url, status, priority, attempts) "
            "VALUES ('g', 's', 't', 'p', 'u', 'done', 7, 3)");
        return Episode::fromRow(*db.queryOne("SELECT * FROM episodes"));
    });
    EXPECT_EQ(episode.priority, 7);
    EXPECT_EQ(episode.attempts, 3);
    EXPECT_EQ(episode.statusText, "done");
    EXPECT_FALSE(episode.description || episode.igShortcode || episode.igProfile || episode.igKind ||
                 episode.mediaType || episode.ocrText || episode.imageTags || episode.caption ||
                 episode.transcriptOrigin || episode.backfillSeq);
}

TEST(Episode, NullCountersBecomeZeroAndNullSequenceStaysAbsent) {
    auto queue = DatabaseQueue::inMemory();
    auto episode = queue.write([](Connection& db) {
        db.executeScript(kFirstLayout);
        db.executeScript(kLaterColumns);
        db.execute(
            "INSERT INTO episodes (guid, show_slug, title, pub_date, mp3_url, status, priority, attempts, backfill_seq) "
            "VALUES ('g', 's', 't', 'p', 'u', 'not-a-status', NULL, NULL, NULL)");
        return Episode::fromRow(*db.queryOne("SELECT * FROM episodes"));
    });
    EXPECT_EQ(episode.priority, 0);
    EXPECT_EQ(episode.attempts, 0);
    EXPECT_FALSE(episode.backfillSeq.has_value());
    EXPECT_EQ(episode.statusText, "not-a-status");
    EXPECT_FALSE(episode.status());
    EXPECT_FALSE(episode.isActive());
    EXPECT_FALSE(episode.isFinished());
}

TEST(Episode, ColumnMapRoundTripsThroughARealTable) {
    auto queue = DatabaseQueue::inMemory();
    for (const Episode& original : {minimalEpisode(), fullEpisode()}) {
        auto decoded = queue.write([&](Connection& db) {
            db.executeScript("DROP TABLE IF EXISTS episodes");
            db.executeScript(kFirstLayout);
            db.executeScript(kLaterColumns);
            insert(db, original);
            return Episode::fromRow(*db.queryOne("SELECT * FROM episodes"));
        });
        EXPECT_EQ(decoded, original);
    }
    auto map = minimalEpisode().columnMap();
    EXPECT_EQ(map.size(), 28u);
    EXPECT_EQ(std::count_if(map.begin(), map.end(), [](const auto& c) { return platform::sqlite::isNull(c.second); }),
              20);
}

TEST(Episode, RowWithoutARequiredTextIsRejected) {
    auto queue = DatabaseQueue::inMemory();
    queue.read([](Connection& db) {
        EXPECT_THROW(Episode::fromRow(*db.queryOne("SELECT 'g' AS guid, 's' AS show_slug")),
                     platform::sqlite::DatabaseError);
        EXPECT_THROW(Episode::fromRow(*db.queryOne("SELECT 'g' AS guid, 's' AS show_slug, 't' AS title, "
                                                    "'p' AS pub_date, 'u' AS mp3_url, NULL AS status")),
                     platform::sqlite::DatabaseError);
    });
}

TEST(Episode, JSONOfAMinimalRecordHasExactlyEightMembers) {
    auto json = minimalEpisode().toJSON();
    EXPECT_EQ(json.size(), 8u);
    EXPECT_EQ(json.dump(),
              R"({"guid":"g1","showSlug":"show","title":"Title","pubDate":"2024-03-05",)"
              R"("mp3Url":"https://example.com/a.mp3","status":"pending","priority":0,"attempts":0})");
    EXPECT_EQ(Episode::fromJSON(json), minimalEpisode());
    EXPECT_EQ(Episode::fromJSON(fullEpisode().toJSON()), fullEpisode());
}

TEST(Episode, JSONDecodingRules) {
    auto base = nlohmann::json(minimalEpisode().toJSON());
    auto withNull = base;
    withNull["caption"] = nullptr;
    withNull["unknownKey"] = 1;
    EXPECT_EQ(Episode::fromJSON(withNull), minimalEpisode());

    struct Case {
        const char* name;
        nlohmann::json json;
    };
    auto without = [&](const char* key) {
        auto copy = base;
        copy.erase(key);
        return copy;
    };
    auto with = [&](const char* key, nlohmann::json value) {
        auto copy = base;
        copy[key] = value;
        return copy;
    };
    for (const Case& bad : {Case{"no guid", without("guid")}, Case{"no attempts", without("attempts")},
                            Case{"priority as text", with("priority", "1")},
                            Case{"priority as fraction", with("priority", 1.5)},
                            Case{"title as number", with("title", 3)},
                            Case{"duration as text", with("durationSec", "60")}}) {
        EXPECT_THROW(Episode::fromJSON(bad.json), EpisodeDecodingError) << bad.name;
    }
}

TEST(Episode, RecordsDifferingOnlyInCaptionAreNotEqual) {
    Episode a = minimalEpisode();
    Episode b = minimalEpisode();
    b.caption = "x";
    EXPECT_NE(a, b);
}
