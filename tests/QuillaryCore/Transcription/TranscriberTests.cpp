#include "QuillaryCore/Transcription/Transcriber.hpp"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using namespace quillary;

namespace {

// Provides only the plain call, so every other requirement takes its default.
class PlainTranscriber : public Transcriber {
public:
    using Transcriber::transcribe;
    TranscriptionResult transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& language,
                                   std::stop_token) override {
        calls.push_back({audioURL, language, progressSeenBeforeCall});
        if (shouldThrow) throw std::runtime_error("engine broke");
        return TranscriptionResult{"hi", {}, language, std::nullopt};
    }

    struct Call {
        std::filesystem::path url;
        std::optional<std::string> language;
        size_t progressBefore;
    };
    std::vector<Call> calls;
    size_t progressSeenBeforeCall = 0;
    bool shouldThrow = false;
};

}  // namespace

TEST(Transcriber, DefaultsDropTheContextAndReportZeroFirst) {
    PlainTranscriber engine;
    std::vector<double> fractions;
    Transcriber& chain = engine;
    TranscriptionContext context{"prompt", {"Name"}, "de"};
    auto result = chain.transcribe("/tmp/a.wav", std::string("en"), context,
                                   [&](double f) {
                                       fractions.push_back(f);
                                       engine.progressSeenBeforeCall = fractions.size();
                                   },
                                   {});
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].url, "/tmp/a.wav");
    EXPECT_EQ(engine.calls[0].language, "en");
    EXPECT_EQ(engine.calls[0].progressBefore, 1u);
    EXPECT_EQ(fractions, std::vector<double>{0.0});
    EXPECT_EQ(result.language, "en");
    EXPECT_TRUE(chain.isWarm());
    chain.releaseModel();
}

TEST(Transcriber, ErrorsPassThroughAfterTheFirstProgress) {
    PlainTranscriber engine;
    engine.shouldThrow = true;
    std::vector<double> fractions;
    Transcriber& chain = engine;
    EXPECT_THROW(chain.transcribe("/tmp/a.wav", std::nullopt, [&](double f) { fractions.push_back(f); }, {}),
                 std::runtime_error);
    EXPECT_EQ(fractions, std::vector<double>{0.0});
}

TEST(TranscriptionRecords, WithOriginReplacesOnlyTheOrigin) {
    TranscriptionResult result{"text", {TranscriptionSegment{0, 1, "a", 0.1, -0.2, std::nullopt}}, "en", std::nullopt};
    auto once = result.withOrigin(TranscriptOrigin::ocr());
    auto twice = once.withOrigin(TranscriptOrigin::captions(TranscriptOrigin::CaptionKind::manual));
    EXPECT_EQ(twice.text, result.text);
    EXPECT_EQ(twice.segments, result.segments);
    EXPECT_EQ(twice.language, result.language);
    EXPECT_EQ(twice.origin, TranscriptOrigin::captions(TranscriptOrigin::CaptionKind::manual));

    TranscriptionSegment unlabelled{0, 1, "a", std::nullopt, std::nullopt, std::nullopt};
    TranscriptionSegment labelled = unlabelled;
    labelled.speaker = 0;
    EXPECT_NE(unlabelled, labelled);
}
