#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Core/Audio/AudioBufferAppending.hpp"
#include "Susurrant/Core/Audio/AudioProcessor.hpp"
#include "Susurrant/Utilities/WhisperError.hpp"
#include "tests/Susurrant/Core/Audio/TestAudio.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace susurrant {
namespace {

using hollowfen::Logging;
using platform::avaudio::AVAudioConverter;
using platform::avaudio::AVAudioFormat;
using P = AudioProcessor;
using Buffer = AudioProcessor::Buffer;

class AudioProcessorTest : public testing::Test {
protected:
    void SetUp() override {
        Logging::updateLogLevel(Logging::LogLevel::debug);
        // Several files load on their own threads, each logging.
        Logging::updateCallback([this](const std::string& line) {
            std::lock_guard guard(linesLock);
            lines.push_back(line);
        });
    }
    void TearDown() override {
        Logging::updateLogLevel(Logging::LogLevel::none);
        Logging::updateCallback(nullptr);
    }
    std::size_t countLines(const std::string& prefix) const {
        std::size_t count = 0;
        for (const auto& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    bool hasLine(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }

    testsupport::TempDir folder;
    std::mutex linesLock;
    std::vector<std::string> lines;
};

// A sox tone: -n, then the output options, the path and the effects.
std::string makeTone(const testsupport::TempDir& folder, const std::string& name, const std::vector<std::string>& format,
                     const std::vector<std::string>& effects) {
    auto path = (folder / name).string();
    std::vector<std::string> args{"-n"};
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(path);
    args.insert(args.end(), effects.begin(), effects.end());
    testaudio::sox(args);
    return path;
}

Buffer stereo(const std::vector<float>& left, const std::vector<float>& right) {
    auto buffer = Buffer::make(*AVAudioFormat::standardFormat(16000, 2), static_cast<std::uint32_t>(left.size()));
    buffer->setFrameLength(static_cast<std::uint32_t>(left.size()));
    std::copy(left.begin(), left.end(), buffer->floatChannelData()[0]);
    std::copy(right.begin(), right.end(), buffer->floatChannelData()[1]);
    return *buffer;
}

std::vector<float> channel0(const Buffer& buffer) {
    return std::vector<float>(buffer.floatChannelData()[0], buffer.floatChannelData()[0] + buffer.frameLength());
}

TEST_F(AudioProcessorTest, ThirtySecondsAt44kHzInOneBlock) {
    auto path = makeTone(folder, "tone44.wav", {"-r", "44100", "-c", "1", "-b", "16"}, {"synth", "30", "sine", "440", "vol", "0.5"});
    auto buffer = P::loadAudio(path, ChannelMode::sumChannels());
    EXPECT_EQ(buffer.format(), *AVAudioFormat::standardFormat(16000, 1));
    EXPECT_EQ(buffer.frameCapacity(), 480000u);
    EXPECT_EQ(buffer.frameLength(), 480000u);
    EXPECT_EQ(countLines("Resampling 0.00s - 30.00s"), 1u);
    EXPECT_TRUE(hasLine("Resampling 30.00 seconds of audio"));
    EXPECT_TRUE(hasLine("Audio source details - Sample Rate: 44100.0 Hz, Channel Count: 1, Frame Length: 1323000, Duration: 30.0s"));
    EXPECT_TRUE(hasLine("Audio buffer details - Sample Rate: 16000.0 Hz, Channel Count: 1, Frame Length: 480000, Duration: 30.0s"));

    // The converted tone is still the 440 Hz sine, away from the edges.
    auto samples = P::convertBufferToArray(buffer, 1024);
    testaudio::writeRawFloats(folder / "ours.raw", samples);
    std::string worst = testaudio::numpy(
        "n = np.arange(len(x)); ref = 0.5 * np.sin(2 * np.pi * 440 * n / 16000)\n"
        "print(np.abs(x[1000:-1000] - ref[1000:-1000]).max())",
        folder / "ours.raw");
    EXPECT_LT(std::stod(worst), 2e-3) << worst;
}

TEST_F(AudioProcessorTest, SixteenKilohertzMonoIsReadAsItIs) {
    auto path = (folder / "speech16.wav").string();
    testaudio::sox({testaudio::speak(folder.path(), "speech", "Rivers and lakes.").string(), "-r", "16000", "-c", "1", path});
    auto reference = testaudio::samplesBySox(path, folder.path());
    auto buffer = P::loadAudio(path, ChannelMode::sumChannels(), 0.25, 0.75);
    EXPECT_EQ(buffer.format().sampleRate(), 16000);
    EXPECT_EQ(buffer.frameLength(), 8000u);
    EXPECT_EQ(channel0(buffer), std::vector<float>(reference.begin() + 4000, reference.begin() + 12000));
    EXPECT_EQ(countLines("Resampling"), 0u);

    // An end past the file is cut to its length; no start is 0.
    auto whole = P::loadAudio(path, ChannelMode::sumChannels(), std::nullopt, 1000.0);
    EXPECT_EQ(whole.frameLength(), reference.size());
}

TEST_F(AudioProcessorTest, SixteenKilohertzStereoIsMixed) {
    auto path = makeTone(folder, "stereo16.wav", {"-r", "16000", "-c", "2"},
                         {"synth", "1", "sine", "440", "sine", "660", "remix", "1v0.5", "2v0.25"});
    auto left = P::loadAudio(path, ChannelMode::specificChannel(0));
    EXPECT_EQ(left.format(), *AVAudioFormat::standardFormat(16000, 1));
    EXPECT_EQ(left.frameLength(), 16000u);
    EXPECT_TRUE(hasLine("Resampling 1.00 seconds of audio"));
    auto soxLeft = makeTone(folder, "left16.wav", {"-r", "16000", "-c", "1"}, {"synth", "1", "sine", "440", "vol", "0.5"});
    auto expected = testaudio::samplesBySox(soxLeft, folder.path());
    auto ours = channel0(left);
    ASSERT_EQ(ours.size(), expected.size());
    float worst = 0;
    for (std::size_t i = 100; i + 100 < ours.size(); ++i) worst = std::max(worst, std::fabs(ours[i] - expected[i]));
    EXPECT_LT(worst, 1e-3f);
}

TEST_F(AudioProcessorTest, ChannelModes) {
    std::vector<float> left{0.5f, -0.25f, 0.1f, 0.0f};
    std::vector<float> right{0.25f, 0.25f, -0.1f, 0.05f};
    auto input = stereo(left, right);
    EXPECT_EQ(channel0(*P::convertToMono(input, ChannelMode::specificChannel(1))), right);
    for (std::int64_t outside : {7, -1}) {
        EXPECT_EQ(channel0(*P::convertToMono(input, ChannelMode::specificChannel(outside))), left) << outside;
    }
    lines.clear();
    EXPECT_EQ(channel0(*P::convertToMono(input, ChannelMode::sumChannels(std::vector<std::int64_t>{5}))), left);
    EXPECT_EQ(lines, std::vector<std::string>{"No valid channel indices provided, defaulting to first channel"});

    // Peaks 0.5 and 0.25, the sum peaks at 0.75: scaled by 0.5 / 0.75.
    std::vector<float> mixed;
    for (std::size_t i = 0; i < left.size(); ++i) mixed.push_back((left[i] + right[i]) * (0.5f / 0.75f));
    for (const auto& mode : {ChannelMode::sumChannels(), ChannelMode::sumChannels(std::vector<std::int64_t>{})}) {
        auto ours = channel0(*P::convertToMono(input, mode));
        for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_NEAR(ours[i], mixed[i], 1e-6) << i;
    }
    auto twice = channel0(*P::convertToMono(input, ChannelMode::sumChannels(std::vector<std::int64_t>{0, 0})));
    for (std::size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(twice[i], left[i], 1e-6);
    auto silent = channel0(*P::convertToMono(stereo({0, 0}, {0, 0}), ChannelMode::sumChannels()));
    EXPECT_EQ(silent, (std::vector<float>{0, 0}));

    auto monoIn = *Buffer::make(*AVAudioFormat::standardFormat(16000, 1), 2);
    monoIn.setFrameLength(2);
    monoIn.floatChannelData()[0][0] = 0.3f;
    auto monoOut = P::convertToMono(monoIn, ChannelMode::specificChannel(1));
    EXPECT_EQ(monoOut->format(), monoIn.format());
    EXPECT_EQ(channel0(*monoOut), channel0(monoIn));
}

TEST_F(AudioProcessorTest, CapacityRoundsToTheNearestFrame) {
    auto path = (folder / "speech48.wav").string();
    testaudio::sox({testaudio::speak(folder.path(), "speech", "Rivers and lakes.").string(), "-r", "48000", path});
    AudioProcessor::File file(path);
    struct Case {
        std::uint32_t frames;
        std::uint32_t capacity;
        const char* line;
    };
    const std::vector<Case> cases{
        {1600, 533, "Rounding buffer frame capacity from 533.3333333333334 to 533.0 to better fit new sample rate"},
        {4800, 1600, nullptr},
    };
    for (const auto& c : cases) {
        auto block = *Buffer::make(file.processingFormat(), c.frames);
        file.setFramePosition(4800);
        file.read(block);
        ASSERT_EQ(block.frameLength(), c.frames);
        auto converter = AVAudioConverter::make(block.format(), *AVAudioFormat::standardFormat(16000, 1));
        lines.clear();
        auto converted = P::resampleBuffer(block, *converter);
        EXPECT_EQ(converted.frameCapacity(), c.capacity);
        EXPECT_EQ(converted.frameLength(), c.capacity);
        EXPECT_EQ(lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
    auto empty = *Buffer::make(file.processingFormat(), 10);
    auto converter = AVAudioConverter::make(empty.format(), *AVAudioFormat::standardFormat(16000, 1));
    auto converted = P::resampleBuffer(empty, *converter);
    EXPECT_EQ(converted.frameCapacity(), 0u);
    EXPECT_EQ(converted.frameLength(), 0u);
}

// At 16 kHz mono the pieces are read without conversion, each logged once.
TEST_F(AudioProcessorTest, ATwentyFiveMinuteFileLoadsInThreePieces) {
    auto path = makeTone(folder, "long16.wav", {"-r", "16000", "-c", "1", "-b", "16"}, {"synth", "1500", "sine", "300", "vol", "0.3"});
    auto samples = P::loadAudioAsFloatArray(path);
    EXPECT_EQ(samples.size(), 24'000'000u);
    std::vector<std::string> pieces;
    for (const auto& line : lines) {
        if (line.rfind("Audio buffer details", 0) == 0) pieces.push_back(line);
    }
    const std::string prefix = "Audio buffer details - Sample Rate: 16000.0 Hz, Channel Count: 1, Frame Length: ";
    EXPECT_EQ(pieces, (std::vector<std::string>{prefix + "9600000, Duration: 600.0s", prefix + "9600000, Duration: 600.0s",
                                                prefix + "4800000, Duration: 300.0s"}));
    EXPECT_EQ(countLines("After loadAudio function - Memory usage: "), 3u);
}

TEST_F(AudioProcessorTest, SeveralFilesKeepTheirOrderAndFailAlone) {
    auto first = makeTone(folder, "a.wav", {"-r", "16000", "-c", "1"}, {"synth", "0.5", "sine", "300"});
    auto third = makeTone(folder, "c.wav", {"-r", "22050", "-c", "2"}, {"synth", "0.5", "sine", "300"});
    auto missing = (folder / "b.wav").string();
    auto outcomes = P::loadAudio({first, missing, third}, ChannelMode::sumChannels());
    ASSERT_EQ(outcomes.size(), 3u);
    ASSERT_TRUE(outcomes[0].isSuccess());
    EXPECT_EQ(outcomes[0].value().size(), 8000u);
    EXPECT_FALSE(outcomes[1].isSuccess());
    EXPECT_EQ(outcomes[1].errorDescription(), "Resource path does not exist " + missing);
    ASSERT_TRUE(outcomes[2].isSuccess());
    EXPECT_EQ(outcomes[2].value().size(), 8000u);
    EXPECT_TRUE(P::loadAudio(std::vector<std::string>{}, ChannelMode::sumChannels()).empty());
}

// The mend: bad ranges and damaged downloads are a failure to load.
TEST_F(AudioProcessorTest, BadRangesAndDamagedFilesFailToLoad) {
    auto good = makeTone(folder, "good.wav", {"-r", "44100", "-c", "1", "-b", "16"}, {"synth", "2", "sine", "300"});
    auto garbage = folder / "garbage.mp3";
    testsupport::writeFile(garbage, std::string(4096, '\x5a'));
    auto cut = folder / "cut.wav";
    std::string bytes = testsupport::readFile(good);
    testsupport::writeFile(cut, bytes.substr(0, bytes.size() / 3));

    auto expectLoadFailure = [](const std::function<void()>& load, const char* what) {
        try {
            load();
            ADD_FAILURE() << what << " loaded";
        } catch (const WhisperError& error) {
            EXPECT_EQ(error.kind(), WhisperError::Kind::loadAudioFailed) << what;
            EXPECT_FALSE(error.message().empty());
        }
    };
    expectLoadFailure([&] { P::loadAudio(good, ChannelMode::sumChannels(), 1.5, 0.5); }, "start after end");
    expectLoadFailure([&] { P::loadAudio(good, ChannelMode::sumChannels(), 5.0, std::nullopt); }, "start past the file");
    expectLoadFailure([&] { P::loadAudio(good, ChannelMode::sumChannels(), -1.0, std::nullopt); }, "negative start");
    expectLoadFailure([&] { P::loadAudioAsFloatArray(good, ChannelMode::sumChannels(), 1.5, 0.5); }, "samples, start after end");
    expectLoadFailure([&] { P::loadAudioAsFloatArray(good, ChannelMode::sumChannels(), 3.0); }, "samples, start past the file");
    expectLoadFailure([&] { P::loadAudioAsFloatArray(garbage.string()); }, "garbage");
    expectLoadFailure([&] { P::loadAudio(garbage.string(), ChannelMode::sumChannels()); }, "garbage buffer");
    expectLoadFailure([&] { AudioProcessing::loadAudioAsync(garbage.string()); }, "garbage async");
    // A cut-off file either reads what it has or fails to load; never more.
    try {
        auto samples = P::loadAudioAsFloatArray(cut.string());
        EXPECT_LE(samples.size(), 32000u);
    } catch (const WhisperError& error) {
        EXPECT_EQ(error.kind(), WhisperError::Kind::loadAudioFailed);
    }
    EXPECT_TRUE(P::loadAudioAsFloatArray(good, ChannelMode::sumChannels(), 1.0, 1.0).empty());
    EXPECT_EQ(P::loadAudioAsFloatArray(good, ChannelMode::sumChannels(), 1.0).size(), 16000u);
}

TEST_F(AudioProcessorTest, BufferToArrayClearsWhatItCopied) {
    auto buffer = stereo(std::vector<float>(2500, 0.5f), std::vector<float>(2500, 0.25f));
    auto samples = P::convertBufferToArray(buffer, 1024);
    EXPECT_EQ(samples, std::vector<float>(2500, 0.5f));
    EXPECT_EQ(channel0(buffer), std::vector<float>(2500, 0.0f));
    EXPECT_EQ(buffer.floatChannelData()[1][0], 0.25f);
}

TEST_F(AudioProcessorTest, AppendingCutsToTheRoomLeft) {
    auto mono = *AVAudioFormat::standardFormat(16000, 1);
    auto source = *Buffer::make(mono, 10);
    source.setFrameLength(10);
    for (int i = 0; i < 10; ++i) source.floatChannelData()[0][i] = static_cast<float>(i);
    auto destination = *Buffer::make(mono, 6);
    ASSERT_TRUE(appendContents(destination, source, 0, 4));
    ASSERT_TRUE(appendContents(destination, source, 5, 5));
    EXPECT_EQ(channel0(destination), (std::vector<float>{0, 1, 2, 3, 5, 6}));
    EXPECT_TRUE(hasLine("Insufficient space in buffer, reducing frame count to fit"));

    auto other = *Buffer::make(*AVAudioFormat::standardFormat(8000, 1), 10);
    other.setFrameLength(10);
    auto before = channel0(destination);
    EXPECT_FALSE(appendContents(destination, other, 0, 1));
    EXPECT_FALSE(appendContents(destination, source, 8, 5));
    EXPECT_EQ(channel0(destination), before);
}

}  // namespace
}  // namespace susurrant
