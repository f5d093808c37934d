#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "Platform/AVAudio/AVAudioConverter.hpp"
#include "Platform/AVAudio/AVAudioFile.hpp"
#include "tests/Platform/AVAudio/TestAudio.hpp"

using namespace platform::avaudio;

namespace {

AVAudioPCMBuffer monoBuffer(double rate, const std::vector<float>& samples) {
    auto buffer =
        AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(rate, 1), static_cast<AVAudioFrameCount>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannelData()[0]);
    buffer->setFrameLength(static_cast<AVAudioFrameCount>(samples.size()));
    return *buffer;
}

std::vector<float> sine(double frequency, double rate, std::size_t count, double amplitude) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    }
    return samples;
}

// Hands the buffers over one per request, then ends the stream.
AVAudioConverterInputBlock feeding(const std::vector<AVAudioPCMBuffer>& buffers, std::size_t& next) {
    return [&buffers, &next](AVAudioPacketCount, AVAudioConverterInputStatus& status) -> const AVAudioPCMBuffer* {
        if (next == buffers.size()) {
            status = AVAudioConverterInputStatus::endOfStream;
            return nullptr;
        }
        status = AVAudioConverterInputStatus::haveData;
        return &buffers[next++];
    };
}

// Converts until the end of stream through output buffers of `block` frames; channel 0.
std::vector<float> drain(AVAudioConverter& converter, const AVAudioConverterInputBlock& input,
                         AVAudioFrameCount block) {
    std::vector<float> out;
    auto buffer = AVAudioPCMBuffer::make(converter.outputFormat(), block);
    for (int round = 0; round < 100000; ++round) {
        std::optional<AVAudioError> error;
        auto status = converter.convert(*buffer, error, input);
        EXPECT_NE(status, AVAudioConverterOutputStatus::error) << (error ? error->what() : "");
        for (AVAudioFrameCount f = 0; f < buffer->frameLength(); ++f) out.push_back(buffer->sampleAsFloat(0, f));
        if (status != AVAudioConverterOutputStatus::haveData) break;
    }
    return out;
}

}  // namespace

TEST(AVAudioConverterTest, ResamplesASineKeepingFrequencyAmplitudeAndTiming) {
    struct Case {
        double from, to, frequency;
    };
    const Case cases[] = {{44100, 16000, 1000}, {48000, 16000, 3000}, {16000, 48000, 440}, {22050, 16000, 7000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.frequency << " Hz");
        auto converter =
            AVAudioConverter::make(*AVAudioFormat::standardFormat(c.from, 1), *AVAudioFormat::standardFormat(c.to, 1));
        ASSERT_TRUE(converter);
        auto count = static_cast<std::size_t>(2 * c.from);
        std::vector<AVAudioPCMBuffer> input = {monoBuffer(c.from, sine(c.frequency, c.from, count, 0.5))};
        std::size_t next = 0;
        std::vector<float> out = drain(*converter, feeding(input, next), 4096);
        EXPECT_NEAR(static_cast<double>(out.size()), 2 * c.to, 1.0);
        std::vector<float> expected = sine(c.frequency, c.to, out.size(), 0.5);
        float largest = 0;
        for (std::size_t i = 200; i + 200 < out.size(); ++i)
            largest = std::max(largest, std::abs(out[i] - expected[i]));
        EXPECT_LT(largest, 1e-3f);
    }
}

TEST(AVAudioConverterTest, MapsChannelsByOneFixedRule) {
    struct Case {
        AVAudioChannelCount from, to;
        std::vector<std::vector<float>> input;     // per channel
        std::vector<std::vector<float>> expected;  // per channel
    };
    const Case cases[] = {
        {2, 1, {{0.5f, -0.2f}, {0.1f, 0.4f}}, {{0.3f, 0.1f}}},      {3, 1, {{0.3f}, {0.6f}, {-0.3f}}, {{0.2f}}},
        {1, 2, {{0.5f, -0.25f}}, {{0.5f, -0.25f}, {0.5f, -0.25f}}}, {3, 2, {{0.1f}, {0.2f}, {0.3f}}, {{0.1f}, {0.2f}}},
        {2, 3, {{0.1f}, {0.2f}}, {{0.1f}, {0.2f}, {0.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto from = AVAudioFormat::make(AVAudioCommonFormat::pcmFormatInt16, 16000, c.from, true);
        auto to = AVAudioFormat::standardFormat(16000, c.to);
        auto converter = AVAudioConverter::make(*from, *to);
        auto frames = static_cast<AVAudioFrameCount>(c.input[0].size());
        auto buffer = AVAudioPCMBuffer::make(*from, frames);
        for (AVAudioChannelCount ch = 0; ch < c.from; ++ch) {
            for (AVAudioFrameCount f = 0; f < frames; ++f) buffer->setSampleFromFloat(ch, f, c.input[ch][f]);
        }
        buffer->setFrameLength(frames);
        std::vector<AVAudioPCMBuffer> input = {*buffer};
        std::size_t next = 0;
        auto output = AVAudioPCMBuffer::make(*to, 16);
        std::optional<AVAudioError> error;
        EXPECT_EQ(converter->convert(*output, error, feeding(input, next)), AVAudioConverterOutputStatus::endOfStream);
        ASSERT_EQ(output->frameLength(), frames);
        for (AVAudioChannelCount ch = 0; ch < c.to; ++ch) {
            for (AVAudioFrameCount f = 0; f < frames; ++f) {
                EXPECT_NEAR(output->floatChannelData()[ch][f], c.expected[ch][f], 1e-4f) << ch << "/" << f;
            }
        }
    }
}

TEST(AVAudioConverterTest, StreamsInPiecesLikeOneBuffer) {
    auto from = *AVAudioFormat::standardFormat(44100, 1);
    std::vector<float> signal = sine(523.25, 44100, 44100, 0.4);
    std::vector<AVAudioPCMBuffer> whole = {monoBuffer(44100, signal)};
    std::vector<AVAudioPCMBuffer> pieces;
    for (std::size_t start = 0, size = 1; start < signal.size(); start += size, size = size * 3 + 7) {
        std::size_t end = std::min(signal.size(), start + size);
        pieces.push_back(monoBuffer(44100, std::vector<float>(signal.begin() + static_cast<long>(start),
                                                              signal.begin() + static_cast<long>(end))));
    }
    auto to = *AVAudioFormat::standardFormat(16000, 1);
    auto one = AVAudioConverter::make(from, to);
    auto many = AVAudioConverter::make(from, to);
    std::size_t nextWhole = 0, nextPiece = 0;
    std::vector<float> expected = drain(*one, feeding(whole, nextWhole), 20000);
    std::vector<float> streamed = drain(*many, feeding(pieces, nextPiece), 333);
    ASSERT_EQ(streamed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(streamed[i], expected[i], 1e-6f) << i;
}

TEST(AVAudioConverterTest, AnswersInputRanDryThenEndOfStreamForGood) {
    auto converter =
        AVAudioConverter::make(*AVAudioFormat::standardFormat(48000, 1), *AVAudioFormat::standardFormat(16000, 1));
    auto output = AVAudioPCMBuffer::make(converter->outputFormat(), 1000);
    std::optional<AVAudioError> error;
    int calls = 0;
    auto dry = [&](AVAudioPacketCount, AVAudioConverterInputStatus& status) -> const AVAudioPCMBuffer* {
        ++calls;
        status = AVAudioConverterInputStatus::noDataNow;
        return nullptr;
    };
    EXPECT_EQ(converter->convert(*output, error, dry), AVAudioConverterOutputStatus::inputRanDry);
    EXPECT_EQ(output->frameLength(), 0u);

    std::vector<AVAudioPCMBuffer> input = {monoBuffer(48000, sine(440, 48000, 4800, 0.5))};
    std::size_t next = 0;
    EXPECT_EQ(converter->convert(*output, error, feeding(input, next)), AVAudioConverterOutputStatus::haveData);
    EXPECT_EQ(output->frameLength(), 1000u);
    EXPECT_EQ(converter->convert(*output, error, feeding(input, next)), AVAudioConverterOutputStatus::endOfStream);
    EXPECT_EQ(output->frameLength(), 600u);
    calls = 0;
    EXPECT_EQ(converter->convert(*output, error, dry), AVAudioConverterOutputStatus::endOfStream);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(output->frameLength(), 0u);

    converter->reset();
    EXPECT_EQ(converter->convert(*output, error, dry), AVAudioConverterOutputStatus::inputRanDry);
    EXPECT_EQ(calls, 1);
}

TEST(AVAudioConverterTest, ReportsBuffersOfTheWrongFormatAsErrors) {
    auto converter =
        AVAudioConverter::make(*AVAudioFormat::standardFormat(44100, 2), *AVAudioFormat::standardFormat(16000, 1));
    std::vector<AVAudioPCMBuffer> monoInput = {monoBuffer(44100, sine(440, 44100, 1000, 0.5))};
    std::size_t next = 0;
    auto output = AVAudioPCMBuffer::make(converter->outputFormat(), 1000);
    std::optional<AVAudioError> error;
    EXPECT_EQ(converter->convert(*output, error, feeding(monoInput, next)), AVAudioConverterOutputStatus::error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), AVAudioError::Code::conversionFailed);
    EXPECT_NE(std::string(error->what()).find("1 ch, 44100 Hz"), std::string::npos) << error->what();

    auto wrongOutput = AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(16000, 2), 1000);
    error.reset();
    EXPECT_EQ(converter->convert(*wrongOutput, error, feeding(monoInput, next)), AVAudioConverterOutputStatus::error);
    EXPECT_TRUE(error);

    auto encoded = AVAudioFormat::make(AVAudioCommonFormat::otherFormat, 44100, 2, false);
    EXPECT_FALSE(AVAudioConverter::make(*encoded, converter->outputFormat()));
}

TEST(AVAudioConverterTest, ThirtySecondsOfStereoBecomeSixteenKilohertzMono) {
    for (const char* name : {"speech.mp3", "speech.m4a", "speech.flac"}) {
        SCOPED_TRACE(name);
        AVAudioFile file(avaudiotest::testAudio(name));
        auto converter = AVAudioConverter::make(file.processingFormat(), *AVAudioFormat::standardFormat(16000, 1));
        ASSERT_TRUE(converter);
        auto block = AVAudioPCMBuffer::make(file.processingFormat(), 16384);
        auto read = [&](AVAudioPacketCount, AVAudioConverterInputStatus& status) -> const AVAudioPCMBuffer* {
            file.read(*block);
            status = block->frameLength() > 0 ? AVAudioConverterInputStatus::haveData
                                              : AVAudioConverterInputStatus::endOfStream;
            return block->frameLength() > 0 ? &*block : nullptr;
        };
        std::vector<float> mono = drain(*converter, read, 4096);
        double seconds = static_cast<double>(file.length()) / file.processingFormat().sampleRate();
        EXPECT_NEAR(static_cast<double>(mono.size()), seconds * 16000, 2.0);
        EXPECT_NEAR(static_cast<double>(mono.size()), 480000, 480000 * 0.005);
    }
}
