#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ScriptedTdtModels.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderV3.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using testing::JointAnswer;
using testing::JointStep;
using testing::ScriptedDecoder;
using testing::ScriptedJoint;

constexpr std::int64_t blank = 8192;
constexpr std::int64_t hidden = 8;

ASRConfig config(std::int64_t maxSymbolsPerStep = 10) {
    TdtConfig tdt = TdtConfig::defaultConfig();
    tdt.maxSymbolsPerStep = maxSymbolsPerStep;
    return ASRConfig(16000, tdt, hidden, 1, true, 480000, true, false);
}

JointAnswer blankFor(std::int64_t bin) { return JointAnswer{blank, 0.9f, bin, {}, {}}; }
JointAnswer tokenFor(std::int64_t token, std::int64_t bin, float probability = 0.8f) {
    return JointAnswer{token, probability, bin, {}, {}};
}

struct DecodeRun {
    ScriptedDecoder decoder;
    ScriptedJoint joint;
    TdtDecoderState state{2};
    std::int64_t frames;

    DecodeRun(std::int64_t frameCount, std::function<JointAnswer(const JointStep&)> script)
        : joint(std::move(script)), frames(frameCount) {}

    TdtDecoderV3::DecodeInput input() {
        return TdtDecoderV3::DecodeInput{testing::frameNumberedEncoderOutput(frames, hidden), frames, frames, decoder,
                                         joint,   0,    false,  0,       std::nullopt, nullptr, std::nullopt,
                                         std::nullopt, {}};
    }
    TdtHypothesis decode(const TdtDecoderV3::DecodeInput& in, std::int64_t maxSymbols = 10) {
        return TdtDecoderV3(config(maxSymbols)).decodeWithTimings(in, state);
    }
    TdtHypothesis decode() { return decode(input()); }
    std::vector<std::int64_t> jointFrames() const {
        std::vector<std::int64_t> result;
        for (const auto& step : joint.steps) result.push_back(step.frame);
        return result;
    }
};

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ASRError& error) {
        return error.what();
    }
    return "no error";
}

TEST(TdtDecoderV3Test, ShortOutputIsNotInspected) {
    for (std::int64_t length : {0, 1}) {
        DecodeRun run(4, [](const JointStep&) { return blankFor(1); });
        auto in = run.input();
        in.encoderOutput = MLMultiArray({3}, MLMultiArrayDataType::float16);
        in.encoderSequenceLength = length;
        auto hypothesis = run.decode(in);
        EXPECT_TRUE(hypothesis.ySequence.empty());
        EXPECT_TRUE(run.decoder.fedTokens.empty());
        EXPECT_FALSE(run.state.timeJump.has_value());
    }
}

TEST(TdtDecoderV3Test, StartFrame) {
    struct Case {
        std::optional<std::int64_t> timeJump;
        std::int64_t adjustment;
        std::optional<std::int64_t> override_;
        std::int64_t start;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 3, std::nullopt, 3}, {0, 0, std::nullopt, 25}, {-3, 1, std::nullopt, 0},
        {4, 2, std::nullopt, 6},            {0, 0, 7, 7},
    };
    for (const auto& c : cases) {
        DecodeRun run(40, [](const JointStep&) { return blankFor(4); });
        run.state.timeJump = c.timeJump;
        auto in = run.input();
        in.contextFrameAdjustment = c.adjustment;
        in.initialTimeIndexOverride = c.override_;
        run.decode(in);
        ASSERT_FALSE(run.joint.steps.empty());
        EXPECT_EQ(run.joint.steps.front().frame, c.start);
    }
}

TEST(TdtDecoderV3Test, StartBeyondTheAudioLeavesTheStateAlone) {
    DecodeRun run(10, [](const JointStep&) { return tokenFor(3, 1); });
    auto in = run.input();
    in.actualAudioFrames = 6;
    in.initialTimeIndexOverride = 6;
    auto hypothesis = run.decode(in);
    EXPECT_TRUE(hypothesis.ySequence.empty());
    EXPECT_TRUE(run.decoder.fedTokens.empty());
    EXPECT_FALSE(run.state.lastToken || run.state.timeJump);
}

TEST(TdtDecoderV3Test, PrimingOnlyForAFreshState) {
    DecodeRun fresh(4, [](const JointStep&) { return blankFor(4); });
    fresh.decode();
    EXPECT_EQ(fresh.decoder.fedTokens, std::vector<std::int64_t>{blank});
    EXPECT_EQ(fresh.joint.steps.front().label, blank);

    DecodeRun carried(4, [](const JointStep&) { return blankFor(4); });
    carried.state.lastToken = 5;
    carried.decode();
    EXPECT_EQ(carried.decoder.fedTokens.front(), 5);
    EXPECT_EQ(carried.joint.steps.front().label, 5);
}

TEST(TdtDecoderV3Test, DurationRules) {
    // The last frame: a token whose duration reaches the end is not emitted.
    DecodeRun lastFrame(10, [](const JointStep&) { return tokenFor(3, 1); });
    auto in = lastFrame.input();
    in.initialTimeIndexOverride = 9;
    EXPECT_TRUE(lastFrame.decode(in).ySequence.empty());

    DecodeRun zeroAtEnd(10, [](const JointStep&) { return tokenFor(3, 0); });
    auto endInput = zeroAtEnd.input();
    endInput.initialTimeIndexOverride = 9;
    auto atEnd = zeroAtEnd.decode(endInput);
    EXPECT_EQ(atEnd.timestamps, std::vector<std::int64_t>{9});

    // A second zero-duration token at the same frame is given one frame.
    DecodeRun twice(10, [](const JointStep& s) { return s.frame == 0 ? tokenFor(3, 0) : blankFor(4); });
    auto pair = twice.decode();
    EXPECT_EQ(pair.timestamps, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(pair.tokenDurations, (std::vector<std::int64_t>{0, 1}));

    // Blanks of duration 0 advance one frame.
    DecodeRun blanks(6, [](const JointStep&) { return blankFor(0); });
    blanks.decode();
    EXPECT_EQ(blanks.jointFrames(), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));

    // A zero-duration token found by the blank loop keeps duration 0.
    DecodeRun inner(6, [](const JointStep& s) { return s.frame == 0 ? blankFor(2) : s.frame == 2 ? tokenFor(4, 0) : blankFor(4); });
    auto found = inner.decode();
    ASSERT_FALSE(found.timestamps.empty());
    EXPECT_EQ(found.timestamps.front(), 2);
    EXPECT_EQ(found.tokenDurations.front(), 0);
}

TEST(TdtDecoderV3Test, SymbolsPerStep) {
    DecodeRun single(10, [](const JointStep&) { return tokenFor(3, 1); });
    auto one = single.decode(single.input(), 1);
    EXPECT_EQ(one.timestamps, (std::vector<std::int64_t>{0, 2, 4, 6, 8}));

    DecodeRun usual(10, [](const JointStep&) { return tokenFor(3, 1); });
    EXPECT_EQ(usual.decode().timestamps, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(TdtDecoderV3Test, TokenCapEndsTheLoopWithANegativeJump) {
    DecodeRun run(200, [](const JointStep&) { return tokenFor(3, 1); });
    auto hypothesis = run.decode();
    EXPECT_EQ(hypothesis.ySequence.size(), 150u);
    EXPECT_EQ(hypothesis.timestamps.back(), 149);
    ASSERT_TRUE(run.state.timeJump.has_value());
    EXPECT_EQ(*run.state.timeJump, 151 - 200);
}

TEST(TdtDecoderV3Test, EmissionFloorStillAdvancesThePredictionNetwork) {
    DecodeRun run(6, [](const JointStep& s) { return tokenFor(10 + s.frame, 1); });
    auto in = run.input();
    in.globalFrameOffset = 100;
    in.emitTokensAfterGlobalFrame = 103;
    auto hypothesis = run.decode(in);
    EXPECT_EQ(hypothesis.timestamps, (std::vector<std::int64_t>{103, 104}));
    EXPECT_EQ(hypothesis.ySequence, (std::vector<std::int64_t>{13, 14}));
    EXPECT_EQ(run.decoder.fedTokens, (std::vector<std::int64_t>{blank, 10, 11, 12, 13, 14}));
    EXPECT_EQ(run.state.lastToken, 14);
    EXPECT_EQ(hypothesis.lastToken, 14);
}

TEST(TdtDecoderV3Test, ConfidenceOfOddProbabilities) {
    const std::vector<std::pair<float, float>> cases = {{std::nanf(""), 0.0f},
                                                        {std::numeric_limits<float>::infinity(), 0.0f},
                                                        {-std::numeric_limits<float>::infinity(), 0.0f},
                                                        {1.7f, 1.0f},
                                                        {-0.5f, 0.0f},
                                                        {0.25f, 0.25f}};
    for (const auto& [probability, expected] : cases) {
        DecodeRun run(3, [p = probability](const JointStep& s) { return s.frame == 0 ? tokenFor(3, 1, p) : blankFor(4); });
        auto hypothesis = run.decode();
        ASSERT_EQ(hypothesis.tokenConfidences.size(), 1u);
        EXPECT_EQ(hypothesis.tokenConfidences[0], expected) << probability;
        EXPECT_EQ(hypothesis.score, expected);
    }
}

TEST(TdtDecoderV3Test, LastChunkFlushCyclesThroughTheFinalFrames) {
    int flushCalls = 0;
    DecodeRun run(10, [&](const JointStep& s) {
        // The main loop visits 0, 4 and 8; everything after is the flush.
        if (s.frame == 8 && flushCalls == 0) {
            ++flushCalls;
            return blankFor(4);
        }
        if (flushCalls == 0) return blankFor(4);
        return flushCalls++ == 1 ? tokenFor(7, 1) : blankFor(1);
    });
    auto in = run.input();
    in.isLastChunk = true;
    in.globalFrameOffset = 50;
    auto hypothesis = run.decode(in);
    EXPECT_EQ(run.jointFrames(), (std::vector<std::int64_t>{0, 4, 8, 9, 9, 8, 9, 9, 8}));
    EXPECT_EQ(hypothesis.ySequence, std::vector<std::int64_t>{7});
    EXPECT_EQ(hypothesis.timestamps, std::vector<std::int64_t>{59});
    EXPECT_FALSE(run.state.timeJump.has_value());
    EXPECT_EQ(run.state.lastToken, 7);
}

TEST(TdtDecoderV3Test, PunctuationClearsTheCachedProjection) {
    DecodeRun run(4, [](const JointStep& s) { return s.frame == 0 ? tokenFor(7952, 1) : blankFor(4); });
    run.state.lastToken = 5;
    run.state.predictorOutput = MLMultiArray({1, 640, 1}, MLMultiArrayDataType::float32, 5.0);
    run.decode();
    EXPECT_EQ(run.state.lastToken, 7952);
    EXPECT_FALSE(run.state.predictorOutput.has_value());
    EXPECT_EQ(run.state.timeJump, 1);
}

TEST(TdtDecoderV3Test, ModelOutputErrors) {
    DecodeRun noDecoder(4, [](const JointStep&) { return blankFor(1); });
    noDecoder.decoder.omitDecoderOutput = true;
    EXPECT_EQ(messageOf([&] { noDecoder.decode(); }), "ASR processing failed: Invalid decoder output");

    DecodeRun noProb(4, [](const JointStep&) { return blankFor(1); });
    noProb.joint.omitted = {"token_prob"};
    EXPECT_EQ(messageOf([&] { noProb.decode(); }), "ASR processing failed: Joint decision output missing token_prob");

    DecodeRun twoProbs(4, [](const JointStep&) { return blankFor(1); });
    twoProbs.joint.overrides = {{"token_prob", MLMultiArray({2}, MLMultiArrayDataType::float32)}};
    EXPECT_EQ(messageOf([&] { twoProbs.decode(); }),
              "ASR processing failed: Joint decision returned unexpected tensor shapes");

    DecodeRun badBin(4, [](const JointStep&) { return blankFor(5); });
    EXPECT_EQ(messageOf([&] { badBin.decode(); }), "ASR processing failed: Duration bin index out of range: 5");
}

TEST(TdtDecoderV3Test, TopKIsReadOnlyWithALanguage) {
    auto mismatched = [](const JointStep&) {
        return JointAnswer{blank, 0.9f, 4, std::vector<std::int64_t>{1, 2, 3, 4, 5}, std::vector<float>{1, 2, 3, 4}};
    };
    DecodeRun without(4, mismatched);
    EXPECT_NO_THROW(without.decode());

    DecodeRun with(4, mismatched);
    auto in = with.input();
    in.language = Language::russian;
    EXPECT_EQ(messageOf([&] { with.decode(in); }), "ASR processing failed: Joint decision top-K length mismatch: 5 vs 4");

    DecodeRun half(4, [](const JointStep&) { return JointAnswer{blank, 0.9f, 4, std::vector<std::int64_t>{1}, std::nullopt}; });
    auto halfInput = half.input();
    halfInput.language = Language::russian;
    EXPECT_EQ(messageOf([&] { half.decode(halfInput); }),
              "ASR processing failed: Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
}

TEST(TdtDecoderV3Test, LanguageFiltersSwapTokensDuringDecoding) {
    const TdtDecoderV3::Vocabulary vocabulary = {{506, "▁the"}, {1502, "▁and"}, {77, "▁el"}, {20, "▁привет"}, {21, "▁hi"}};
    auto script = [](std::int64_t token, std::vector<std::int64_t> ids, std::vector<float> logits) {
        return [=](const JointStep& s) {
            return s.frame == 0 ? JointAnswer{token, 0.9f, 1, ids, logits} : blankFor(4);
        };
    };
    struct Case {
        Language language;
        std::int64_t token;
        std::vector<std::int64_t> ids;
        std::vector<float> logits;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {Language::russian, 21, {21, 20}, {3, 1}, 20},
        {Language::russian, 21, {21, 506}, {3, 1}, 21},
        {Language::spanish, 506, {506, 1502, 77}, {3, 2, 1}, 77},
        {Language::english, 506, {506, 1502, 77}, {3, 2, 1}, 506},
    };
    for (const auto& c : cases) {
        DecodeRun run(3, script(c.token, c.ids, c.logits));
        auto in = run.input();
        in.language = c.language;
        in.vocabulary = &vocabulary;
        auto hypothesis = run.decode(in);
        ASSERT_EQ(hypothesis.ySequence.size(), 1u);
        EXPECT_EQ(hypothesis.ySequence[0], c.expected) << Languages::rawValue(c.language);
        EXPECT_TRUE(std::isfinite(hypothesis.tokenConfidences[0]));
    }
}

TEST(TdtDecoderV3Test, BlocklistNeverGivesANonFiniteScore) {
    const TdtDecoderV3::Vocabulary vocabulary = {{506, "▁the"}, {77, "▁el"}};
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& logits : std::vector<std::vector<float>>{{nan, 1}, {inf, 1}, {1, inf}, {-inf, -inf}}) {
        std::int64_t label = 506;
        float score = 0.5f;
        TdtDecoderV3::applyEnglishBlocklist(label, score, {506, 77}, logits, vocabulary, blank);
        EXPECT_EQ(label, 77);
        EXPECT_TRUE(std::isfinite(score));
    }
}

}  // namespace
}  // namespace tidewater
