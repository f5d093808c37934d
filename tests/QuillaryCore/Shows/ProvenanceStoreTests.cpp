#include "QuillaryCore/Shows/ProvenanceStore.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Shows/ProvenanceRecovery.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;
using ProvenanceRecovery::EpisodeSignal;

namespace {

class ProvenanceTest : public statetest::StateStoreTest {
protected:
    ProvenanceStore provenance{store};
};

TEST(SourcePlatform, FromShowSource) {
    EXPECT_EQ(sourcePlatformFromShowSource("YTDLP"), SourcePlatform::youtube);
    EXPECT_EQ(sourcePlatformFromShowSource("ytdlp"), SourcePlatform::youtube);
    EXPECT_EQ(sourcePlatformFromShowSource("Instagram"), SourcePlatform::instagram);
    EXPECT_EQ(sourcePlatformFromShowSource("rss"), SourcePlatform::other);
    EXPECT_EQ(sourcePlatformFromShowSource(""), SourcePlatform::other);
    EXPECT_FALSE(sourcePlatformFromRawValue("Podcast").has_value());
}

TEST(ShowProvenance, JSONFormAndDecoding) {
    const ShowProvenance record{SourcePlatform::podcast, "https://x.test/feed", "2025-03-01T12:00:00Z", std::nullopt};
    EXPECT_EQ(record.jsonString(),
              R"({"platform":"podcast","sourceURL":"https:\/\/x.test\/feed","capturedAt":"2025-03-01T12:00:00Z"})");
    EXPECT_EQ(ShowProvenance::fromJSONString(record.jsonString()), record);
    EXPECT_EQ(ShowProvenance::metaKey(""), "provenance:");
    for (const char* bad : {R"({"platform":"Podcast","sourceURL":"","capturedAt":""})",
                            R"({"platform":"podcast","capturedAt":""})", "not json"}) {
        EXPECT_THROW(ShowProvenance::fromJSONString(bad), ShowProvenanceDecodingError) << bad;
    }
}

TEST(ProvenanceRecovery, SignalsDecideThePlatform) {
    struct Case {
        std::vector<EpisodeSignal> signals;
        SourcePlatform platform;
        std::string source;
    };
    const std::vector<Case> cases = {
        {{}, SourcePlatform::podcast, "the daily show"},
        {{{"g1", "https://cdn.test/a.mp3", "  "}, {"g2", "", " alice "}}, SourcePlatform::instagram, " alice "},
        {{{"g1", "https://cdn.test/a.mp3", std::nullopt}, {"yt:abc", "", std::nullopt}},
         SourcePlatform::youtube, "the daily show"},
        {{{"g1", "https://rr3---sn-x.googlevideo.com/v", std::nullopt}}, SourcePlatform::youtube, "the daily show"},
        {{{"g1", "from YouTube.com somewhere", std::nullopt}}, SourcePlatform::youtube, "the daily show"},
    };
    for (const Case& c : cases) {
        const ShowProvenance result = ProvenanceRecovery::recover("the-daily-show", c.signals);
        EXPECT_EQ(result.platform, c.platform);
        EXPECT_EQ(result.sourceURL, c.source);
        EXPECT_EQ(result.capturedAt, "");
    }
}

TEST_F(ProvenanceTest, ResolveRebuildsFromEpisodesAndStoresTheRecord) {
    const ShowProvenance resolved = provenance.resolve("my-show");
    EXPECT_EQ(resolved.platform, SourcePlatform::podcast);
    EXPECT_EQ(resolved.sourceURL, "my show");
    EXPECT_EQ(resolved.capturedAt.size(), 20u);
    EXPECT_EQ(provenance.read("my-show"), resolved);
    EXPECT_TRUE(statetest::logged("Reconstructed provenance from episode rows", "Provenance"));

    Episode episode = makeEpisode("ig:1", "insta");
    episode.igProfile = "alice";
    store.episodes().upsert(episode);
    store.meta().setMeta(ShowProvenance::metaKey("insta"), R"({"platform":"Podcast","sourceURL":"","capturedAt":""})");
    EXPECT_FALSE(provenance.read("insta").has_value());
    EXPECT_EQ(provenance.resolve("insta").platform, SourcePlatform::instagram);
    EXPECT_EQ(provenance.read("insta")->sourceURL, "alice");
}

TEST_F(ProvenanceTest, CaptureMergesWithTheStoredRecord) {
    provenance.write("s", {SourcePlatform::podcast, "https://feed", "2025-01-01T00:00:00Z", "2030-01-01T00:00:00Z"});
    provenance.capture("s", SourcePlatform::youtube, " \t");
    const auto stored = provenance.read("s");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->platform, SourcePlatform::youtube);
    EXPECT_EQ(stored->sourceURL, "https://feed");
    EXPECT_EQ(stored->deferredUntil, "2030-01-01T00:00:00Z");
    EXPECT_NE(stored->capturedAt, "2025-01-01T00:00:00Z");

    provenance.writeProvenance("s", "instagram", "bob", "2025-02-02T00:00:00Z");
    EXPECT_EQ(provenance.read("s")->sourceURL, "bob");
    EXPECT_EQ(provenance.read("s")->deferredUntil, "2030-01-01T00:00:00Z");
}

TEST_F(ProvenanceTest, SnoozeUntilATime) {
    using namespace std::chrono;
    const auto until = floor<seconds>(system_clock::now()) + hours(2);
    provenance.deferUntil("new-show", until);
    const auto stored = provenance.read("new-show");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->platform, SourcePlatform::instagram);
    EXPECT_EQ(stored->sourceURL, "");
    EXPECT_EQ(stored->deferredUntil, TimeText::utcSeconds(until));
    EXPECT_TRUE(provenance.isDeferred("new-show", until - seconds(1)));
    EXPECT_FALSE(provenance.isDeferred("new-show", until));
    EXPECT_FALSE(provenance.isDeferred("unknown", until));

    provenance.clearDefer("new-show");
    EXPECT_FALSE(provenance.read("new-show")->deferredUntil.has_value());
    EXPECT_NO_THROW(provenance.clearDefer("unknown"));
    EXPECT_FALSE(store.meta().metaValue(ShowProvenance::metaKey("unknown")).has_value());

    provenance.write("frac", {SourcePlatform::podcast, "", "", "2099-01-01T00:00:00.500Z"});
    EXPECT_FALSE(provenance.isDeferred("frac", until));  // fractional seconds do not parse
}

}  // namespace
