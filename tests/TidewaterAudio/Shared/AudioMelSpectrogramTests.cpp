// Log-mel features against a double-precision numpy reference on recorded
// speech, and the frame-count and layout rules at the edges.
#include <cmath>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TidewaterAudio/Shared/AudioMelSpectrogram.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace {

using tidewater::AudioMelSpectrogram;
using Mode = AudioMelSpectrogram::LogFloorMode;
using Padding = AudioMelSpectrogram::PaddingMode;

struct ReferenceCase {
    std::string name;
    int nMels;
    int nFFT;
    float preemph;
    int padTo;
    float logFloor;
    Mode mode;
    bool periodic;
    bool frameMajor;
    Padding padding;
    std::optional<int> expectedFrames;
    float lastSample;
    int melLength;
    int numFrames;
};

const std::vector<ReferenceCase> referenceCases = {
    {"standard", 128, 512, 0.97f, 1, 5.9604645e-8f, Mode::additive, false, false, Padding::center, {}, 0.0f, 101, 101},
    {"continued", 80, 512, 0.97f, 16, 5.9604645e-8f, Mode::additive, false, true, Padding::center, {}, 0.25f, 101, 112},
    {"speaker", 23, 512, 0.0f, 1, 1e-10f, Mode::clamped, true, true, Padding::prePadded, {}, 0.0f, 97, 97},
    {"beyond", 64, 512, 0.97f, 1, 5.9604645e-8f, Mode::additive, false, true, Padding::center, 110, 0.0f, 110, 110},
    {"oddLength", 40, 400, 0.97f, 1, 5.9604645e-8f, Mode::additive, false, false, Padding::center, {}, 0.0f, 101, 101},
};

AudioMelSpectrogram frontEnd(const ReferenceCase& c) {
    return AudioMelSpectrogram(16000, c.nMels, c.nFFT, 160, 400, c.preemph, c.padTo, c.logFloor, c.mode, c.periodic);
}

nlohmann::json describe(const ReferenceCase& c) {
    return {{"name", c.name},
            {"nMels", c.nMels},
            {"nFFT", c.nFFT},
            {"hop", 160},
            {"win", 400},
            {"rate", 16000},
            {"preemph", c.preemph},
            {"logFloor", c.logFloor},
            {"additive", c.mode == Mode::additive},
            {"periodic", c.periodic},
            {"frameMajor", c.frameMajor},
            {"center", c.padding == Padding::center},
            {"expectedFrames", c.expectedFrames ? nlohmann::json(*c.expectedFrames) : nlohmann::json(nullptr)},
            {"lastSample", c.lastSample}};
}

class AudioMelSpectrogramReferenceTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<float> speech = audiotests::soxSamples(audiotests::librivoxReading(), folder.path());
        ASSERT_GE(speech.size(), 16000u);
        audio.assign(speech.begin(), speech.begin() + 16000);
        audiotests::writeFloats(folder / "audio.f32", audio);
        nlohmann::json cases = nlohmann::json::array();
        for (const auto& c : referenceCases) cases.push_back(describe(c));
        testsupport::writeFile(folder / "cases.json", cases.dump());
        const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/Shared/mel_reference.py";
        audiotests::run(fmt::format("/usr/bin/python3 '{}' '{}'", script, folder.path().string()));
    }

    testsupport::TempDir folder;
    std::vector<float> audio;
};

TEST_F(AudioMelSpectrogramReferenceTest, MatchesNumpyForEachConfiguration) {
    for (const auto& c : referenceCases) {
        SCOPED_TRACE(c.name);
        AudioMelSpectrogram mel = frontEnd(c);
        const auto result = c.frameMajor ? mel.computeFlatTransposed(audio, c.lastSample, c.padding, c.expectedFrames)
                                         : mel.computeFlat(audio, c.lastSample);
        ASSERT_EQ(result.melLength, c.melLength);
        ASSERT_EQ(result.numFrames, c.numFrames);
        ASSERT_EQ(result.mel.size(), static_cast<std::size_t>(c.nMels) * c.numFrames);
        const std::vector<float> expected = audiotests::readFloats(folder / (c.name + ".f32"));
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.nMels) * c.melLength);
        int mismatches = 0;
        for (int t = 0; t < c.numFrames; ++t) {
            for (int b = 0; b < c.nMels; ++b) {
                const std::size_t index = c.frameMajor ? static_cast<std::size_t>(t) * c.nMels + b
                                                       : static_cast<std::size_t>(b) * c.numFrames + t;
                const float actual = result.mel[index];
                if (t >= c.melLength) {
                    // Padding frames hold 0, not the log floor.
                    EXPECT_EQ(actual, 0.0f) << "frame " << t;
                    continue;
                }
                const std::size_t reference = c.frameMajor ? static_cast<std::size_t>(t) * c.nMels + b
                                                           : static_cast<std::size_t>(b) * c.melLength + t;
                const float want = expected[reference];
                if (std::fabs(actual - want) > 2e-3f + 1e-4f * std::fabs(want) && mismatches++ < 5) {
                    ADD_FAILURE() << "frame " << t << " band " << b << ": " << actual << " vs " << want;
                }
            }
        }
    }
}

TEST_F(AudioMelSpectrogramReferenceTest, FramesBeyondTheAudioHoldTheLogFloor) {
    AudioMelSpectrogram mel(16000, 64);
    const auto result = mel.computeFlatTransposed(audio, 0.0f, Padding::center, 110);
    // The audio ends at sample 16256 of the padded signal; the window of
    // frame 102 starts at 16376 and those after it beyond the signal's end.
    for (int t = 102; t < 110; ++t) EXPECT_FLOAT_EQ(result.mel[static_cast<std::size_t>(t) * 64], -16.635532f);
    EXPECT_GT(result.mel[100 * 64], -16.0f);
}

TEST_F(AudioMelSpectrogramReferenceTest, NestedPathEqualsUnpaddedFlatPathWhenTheWindowFillsTheFrame) {
    AudioMelSpectrogram mel(16000, 32, 400, 160, 400, 0.0f, 1, 1e-10f, Mode::clamped, true);
    const auto nested = mel.compute(audio);
    const auto flat = mel.computeFlatTransposed(audio, 0.0f, Padding::prePadded);
    ASSERT_EQ(nested.mel.size(), 1u);
    ASSERT_EQ(nested.mel[0].size(), 32u);
    ASSERT_EQ(nested.melLength, flat.melLength);
    for (int b = 0; b < 32; ++b) {
        ASSERT_EQ(nested.mel[0][b].size(), static_cast<std::size_t>(nested.melLength));
        for (int t = 0; t < nested.melLength; ++t) {
            EXPECT_NEAR(nested.mel[0][b][t], flat.mel[static_cast<std::size_t>(t) * 32 + b], 1e-4f);
        }
    }
}

TEST(AudioMelSpectrogramTest, FrameCountsAtTheEdges) {
    struct Case {
        const char* name;
        std::size_t samples;
        Padding padding;
        int padTo;
        int melLength;
        int numFrames;
    };
    const std::vector<Case> cases = {
        {"empty, centre", 0, Padding::center, 1, 0, 1},
        {"empty, pre-padded", 0, Padding::prePadded, 1, 0, 1},
        {"one sample", 1, Padding::center, 1, 1, 1},
        {"one second", 16000, Padding::center, 1, 101, 101},
        {"padTo 16", 16000, Padding::center, 16, 101, 112},
        {"padTo 0 acts as 1", 16000, Padding::center, 0, 101, 101},
        {"negative padTo acts as 1", 16000, Padding::center, -4, 101, 101},
        {"pre-padded, one short of the DFT", 511, Padding::prePadded, 1, 1, 1},
        {"pre-padded, a hop short", 352, Padding::prePadded, 1, 0, 1},
        {"pre-padded, one DFT", 512, Padding::prePadded, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMelSpectrogram mel(16000, 128, 512, 160, 400, 0.97f, c.padTo);
        const std::vector<float> audio(c.samples, 0.1f);
        const auto result = mel.computeFlatTransposed(audio, 0.0f, c.padding);
        EXPECT_EQ(result.melLength, c.melLength);
        EXPECT_EQ(result.numFrames, c.numFrames);
        if (c.melLength == 0) {
            EXPECT_EQ(result.mel, std::vector<float>(128, 0.0f));
        }
        if (c.padding == Padding::center) {
            const auto bandMajor = mel.computeFlat(audio);
            EXPECT_EQ(bandMajor.melLength, c.melLength);
            EXPECT_EQ(bandMajor.numFrames, c.numFrames);
        }
    }
}

TEST(AudioMelSpectrogramTest, HannWindowEnds) {
    const auto symmetric = AudioMelSpectrogram::createHannWindow(400, false);
    const auto periodic = AudioMelSpectrogram::createHannWindow(400, true);
    ASSERT_EQ(symmetric.size(), 400u);
    EXPECT_NEAR(symmetric.front(), 0.0f, 1e-7f);
    EXPECT_NEAR(symmetric.back(), 0.0f, 1e-6f);
    EXPECT_EQ(periodic.front(), 0.0f);
    EXPECT_GT(periodic.back(), 1e-5f);
    EXPECT_TRUE(AudioMelSpectrogram::createHannWindow(0, true).empty());
}

TEST(AudioMelSpectrogramTest, FloorModesDifferOnlyNearTheFloor) {
    const float floor = 1e-3f;
    AudioMelSpectrogram additive(16000, 8, 512, 160, 400, 0.0f, 1, floor, Mode::additive);
    AudioMelSpectrogram clamped(16000, 8, 512, 160, 400, 0.0f, 1, floor, Mode::clamped);
    const std::vector<float> silence(1600, 0.0f);
    for (float value : additive.computeFlat(silence).mel) EXPECT_FLOAT_EQ(value, std::log(floor));
    for (float value : clamped.computeFlat(silence).mel) EXPECT_FLOAT_EQ(value, std::log(floor));
}

}  // namespace
