#include "QuillaryCore/Models/Show.hpp"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "Platform/YAML/DecodingError.hpp"
#include "Platform/YAML/Emitter.hpp"
#include "Platform/YAML/Parser.hpp"
#include "tests/TestSupport/ScopedTimeZone.hpp"

using namespace quillary;

namespace {

Show decodeShow(const std::string& yaml) { return Show::fromYAML(*platform::yaml::parse(yaml), {"shows", "0"}); }

}  // namespace

TEST(Show, AnEntryWithOnlyTheRequiredKeysTakesEveryDefault) {
    Show show = decodeShow("slug: a\ntitle: A\nrss: https://a.example/feed\n");
    Show expected;
    expected.slug = "a";
    expected.title = "A";
    expected.rss = "https://a.example/feed";
    EXPECT_EQ(show, expected);
    EXPECT_TRUE(show.enabled && show.skipShorts && show.includeVideos && show.notify && show.assumeSpeech);
    EXPECT_TRUE(show.igReels && show.igPosts && show.igStories);
    EXPECT_FALSE(show.oneOff || show.autoVocab);
    EXPECT_EQ(show.source, "podcast");
    EXPECT_EQ(show.igBackfillMode, "forward");
    EXPECT_EQ(show.backfillMode, "all");
    EXPECT_EQ(show.backfillN, 10);
    EXPECT_EQ(show.mediaRetentionOverrideDays, -1);
    EXPECT_EQ(show.addedAt, "2000-01-01");
    EXPECT_FALSE(show.author || show.creator || show.customTitle || show.outputOverride);
}

TEST(Show, LegacyEntriesDeriveTheirBackCataloguePolicy) {
    struct Case {
        std::string extra;
        std::string mode;
        std::int64_t n;
    };
    const Case cases[] = {
        {"ig_backfill_mode: last_n\nig_backfill_n: 5\n", "last_n", 5},
        {"ig_backfill_mode: forward\n", "only_new", 0},
        {"ig_backfill_mode: full\nig_backfill_n: 3\n", "all", 3},
        {"ig_backfill_mode: FORWARD\n", "all", 0},
        {"ig_backfill_mode:\n", "all", 0},
        {"backfill_mode: only_new\n", "only_new", 10},
        {"backfill_mode: weird\nig_backfill_mode: last_n\nig_backfill_n: 4\n", "weird", 4},
        {"backfill_mode: since_date\nbackfill_n: 2\nig_backfill_mode: last_n\n", "since_date", 2},
    };
    for (const Case& c : cases) {
        Show show = decodeShow("slug: a\ntitle: A\nrss: ''\n" + c.extra);
        EXPECT_EQ(show.backfillMode, c.mode) << c.extra;
        EXPECT_EQ(show.backfillN, c.n) << c.extra;
    }
}

TEST(Show, ReadsStrictlyPerValue) {
    EXPECT_TRUE(decodeShow("slug: a\ntitle: A\nrss: x\nenabled:\n").enabled);
    EXPECT_THROW(decodeShow("slug: a\ntitle: A\nrss: x\nenabled: sometimes\n"), platform::yaml::DecodingError);
    EXPECT_THROW(decodeShow("slug: a\ntitle: A\nrss: x\nmin_duration_sec: ten\n"), platform::yaml::DecodingError);
    EXPECT_THROW(decodeShow("slug: a\ntitle: A\n"), platform::yaml::DecodingError);
    EXPECT_THROW(decodeShow("slug: [a]\ntitle: A\nrss: x\n"), platform::yaml::DecodingError);
    EXPECT_EQ(decodeShow("slug: 2024\ntitle: 'true'\nrss: x\nunknown: 1\n").slug, "2024");

    Show blanks = decodeShow("slug: a\ntitle: A\nrss: x\nauthor: '   '\ncustom_title: '  Mine  '\ncreator: \"\\t\"\n");
    EXPECT_FALSE(blanks.author);
    EXPECT_FALSE(blanks.creator);
    EXPECT_EQ(blanks.customTitle, "  Mine  ");
}

TEST(Show, EncodesEveryFieldInOrderAndReadsBackEqual) {
    Show show;
    show.slug = "café-crème";
    show.title = "Café Crème";
    show.rss = "https://example.com/feed?x=1&y=2";
    show.whisperPrompt = "Names: Zoë, 10:30";
    show.outputOverride = "/srv/out";
    show.language = "no";  // a YAML 1.1 boolean word
    show.backfillSince = "2024-01-31";
    show.author = " Host ";
    show.creator = "Person";
    show.customTitle = "Mine";
    show.addedAt = "2024-05-06";
    show.minDurationSec = -5;
    platform::yaml::Node node = show.toYAML();
    std::vector<std::string> keys;
    for (const auto& entry : node.entries()) keys.push_back(entry.first);
    EXPECT_EQ(keys.size(), 31u);
    EXPECT_EQ(keys.front(), "slug");
    EXPECT_EQ(keys[6], "output_override");
    EXPECT_EQ(keys.back(), "added_at");
    EXPECT_EQ(decodeShow(platform::yaml::emit(node)), show);

    Show bare;
    bare.slug = "b";
    EXPECT_EQ(bare.toYAML().entries().size(), 27u);
    Show other = show;
    other.addedAt = "2024-05-07";
    EXPECT_NE(other, show);
}

// The stored texts are what watchlist.yaml holds: compared exactly, and a
// one-off's platform word is no kind.
TEST(Show, TheSourceKindIsOneOfTheFiveStoredTextsExactly) {
    const std::vector<std::pair<std::string, std::optional<ShowSourceKind>>> cases = {
        {"podcast", ShowSourceKind::podcast},
        {"youtube", ShowSourceKind::youtube},
        {"instagram", ShowSourceKind::instagram},
        {"ytdlp", ShowSourceKind::ytdlp},
        {"local", ShowSourceKind::local},
        {"YouTube", std::nullopt},
        {"other", std::nullopt},
        {"", std::nullopt},
        {" podcast", std::nullopt}};
    for (const auto& [text, kind] : cases) {
        Show show;
        show.source = text;
        EXPECT_EQ(show.sourceKind(), kind) << text;
        if (kind) {
            EXPECT_EQ(rawValue(*kind), text);
        }
    }
    EXPECT_EQ(Show().sourceKind(), ShowSourceKind::podcast);
}

TEST(Show, LanguageTagsAndPins) {
    EXPECT_TRUE(Show::isAutoLanguage(" AUTO\t"));
    EXPECT_TRUE(Show::isAutoLanguage(""));
    EXPECT_FALSE(Show::isAutoLanguage("de"));
    EXPECT_EQ(Show::primaryLanguageSubtag("en-US"), "en");
    EXPECT_EQ(Show::primaryLanguageSubtag("en_US"), "en");
    EXPECT_EQ(Show::primaryLanguageSubtag("   "), "");
    EXPECT_EQ(Show::primaryLanguageSubtag("-pt-BR"), "pt");
    EXPECT_EQ(Show::primaryLanguageSubtag("\nDE\n"), "de");
    EXPECT_EQ(Show::primaryLanguageSubtag("-_-"), "-_-");
    EXPECT_FALSE(Show::languagePinConflicts("auto", "en"));
    EXPECT_FALSE(Show::languagePinConflicts("de", ""));
    EXPECT_TRUE(Show::languagePinConflicts("de", "en-US"));
    EXPECT_FALSE(Show::languagePinConflicts("en_US", "EN"));
    Show show;
    show.language = "Auto";
    EXPECT_FALSE(show.languageHint());
    show.language = "de";
    EXPECT_EQ(show.languageHint(), "de");
}

TEST(Show, IsNewForTheWholeDayItWasAddedInTheUsersZone) {
    using namespace std::chrono;
    testsupport::ScopedTimeZone zone("America/Los_Angeles");  // UTC-7 in June
    auto localMidnight = sys_days(year(2024) / 6 / 10) + hours(7);
    EXPECT_TRUE(Show::isAddedAtRecent("2024-06-10", localMidnight));
    EXPECT_TRUE(Show::isAddedAtRecent("2024-06-10", localMidnight + hours(23) + minutes(59)));
    EXPECT_FALSE(Show::isAddedAtRecent("2024-06-10", localMidnight + hours(24)));
    EXPECT_FALSE(Show::isAddedAtRecent("2024-06-10", localMidnight - seconds(1)));
    // Added in the evening there, the UTC date is tomorrow's: new only once
    // that date begins locally.
    EXPECT_FALSE(Show::isAddedAtRecent("2024-06-11", localMidnight + hours(20)));
    EXPECT_TRUE(Show::isAddedAtRecent("2024-06-11", localMidnight + hours(25)));
    EXPECT_FALSE(Show::isAddedAtRecent("2000-01-01", sys_days(year(2000) / 1 / 1) + hours(12)));
    EXPECT_FALSE(Show::isAddedAtRecent("yesterday", localMidnight));
    EXPECT_FALSE(Show::isAddedAtRecent("2024-02-30", localMidnight));
    auto now = sys_days(year(2024) / 6 / 10) + hours(12);
    EXPECT_TRUE(Show::isAddedAtRecent("2024-06-10T11:00:00Z", now));
    EXPECT_TRUE(Show::isAddedAtRecent("2024-06-10T13:00:00+02:00", now));
    EXPECT_FALSE(Show::isAddedAtRecent("2024-06-10T13:00:00Z", now));
}
