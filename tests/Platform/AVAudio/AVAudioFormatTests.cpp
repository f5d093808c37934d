#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/AVAudio/AVAudioError.hpp"
#include "Platform/AVAudio/AVAudioFormat.hpp"
#include "Platform/AVAudio/AVAudioPCMBuffer.hpp"

using namespace platform::avaudio;

TEST(AVAudioFormatTest, RefusesRatesAndChannelCountsNoStreamHas) {
    struct Case {
        double rate;
        AVAudioChannelCount channels;
        bool valid;
    };
    const Case cases[] = {
        {16000, 1, true},
        {44100, 2, true},
        {8000, 64, true},
        {0, 1, false},
        {-16000, 1, false},
        {std::nan(""), 1, false},
        {std::numeric_limits<double>::infinity(), 1, false},
        {16000, 0, false},
        {16000, 65, false},
    };
    for (const auto& c : cases) {
        auto format = AVAudioFormat::make(AVAudioCommonFormat::pcmFormatInt16, c.rate, c.channels, true);
        EXPECT_EQ(format.has_value(), c.valid) << c.rate << " Hz, " << c.channels << " ch";
    }
}

TEST(AVAudioFormatTest, DescribesLayoutAndComparesAllFields) {
    auto standard = AVAudioFormat::standardFormat(44100, 2);
    ASSERT_TRUE(standard);
    EXPECT_TRUE(standard->isStandard());
    EXPECT_EQ(standard->bytesPerFrame(), 4u);
    EXPECT_EQ(standard->description(), "2 ch, 44100 Hz, Float32, deinterleaved");

    auto interleaved = AVAudioFormat::make(AVAudioCommonFormat::pcmFormatInt16, 44100, 2, true);
    EXPECT_FALSE(interleaved->isStandard());
    EXPECT_EQ(interleaved->bytesPerFrame(), 4u);
    EXPECT_NE(*interleaved, *standard);
    EXPECT_NE(*AVAudioFormat::standardFormat(48000, 2), *standard);
    EXPECT_EQ(*AVAudioFormat::make(AVAudioCommonFormat::pcmFormatFloat32, 44100, 2, false), *standard);
    // One channel has nothing to interleave.
    EXPECT_EQ(*AVAudioFormat::make(AVAudioCommonFormat::pcmFormatFloat32, 16000, 1, true),
              *AVAudioFormat::standardFormat(16000, 1));
}

TEST(AVAudioPCMBufferTest, OffersOnlyTheAccessorOfItsSampleType) {
    auto floats = AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(16000, 2), 100);
    ASSERT_TRUE(floats);
    EXPECT_NE(floats->floatChannelData(), nullptr);
    EXPECT_EQ(floats->int16ChannelData(), nullptr);
    EXPECT_EQ(floats->frameCapacity(), 100u);
    EXPECT_EQ(floats->frameLength(), 0u);
    EXPECT_EQ(floats->stride(), 1u);
    EXPECT_NE(floats->floatChannelData()[0], floats->floatChannelData()[1]);

    auto shorts = AVAudioPCMBuffer::make(*AVAudioFormat::make(AVAudioCommonFormat::pcmFormatInt16, 16000, 2, true), 4);
    EXPECT_EQ(shorts->floatChannelData(), nullptr);
    ASSERT_NE(shorts->int16ChannelData(), nullptr);
    EXPECT_EQ(shorts->stride(), 2u);
    shorts->setSampleFromFloat(1, 3, -1.0f);
    shorts->setSampleFromFloat(0, 0, 2.0f);
    EXPECT_EQ(shorts->int16ChannelData()[0][7], -32768);
    EXPECT_EQ(shorts->int16ChannelData()[0][0], 32767);
    EXPECT_FLOAT_EQ(shorts->sampleAsFloat(1, 3), -1.0f);
}

TEST(AVAudioPCMBufferTest, BoundsFrameLengthAndSize) {
    auto buffer = AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(16000, 1), 10);
    buffer->setFrameLength(10);
    EXPECT_THROW(buffer->setFrameLength(11), AVAudioError);
    EXPECT_EQ(buffer->frameLength(), 10u);

    EXPECT_TRUE(AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(16000, 1), 0));
    EXPECT_FALSE(AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(16000, 64), 4'000'000'000u));
    auto encoded = AVAudioFormat::make(AVAudioCommonFormat::otherFormat, 44100, 2, false);
    EXPECT_FALSE(AVAudioPCMBuffer::make(*encoded, 10));
}

TEST(AVAudioPCMBufferTest, CopiesOwnTheirSamples) {
    auto original = AVAudioPCMBuffer::make(*AVAudioFormat::standardFormat(16000, 2), 8);
    original->floatChannelData()[1][2] = 0.25f;
    original->setFrameLength(3);
    AVAudioPCMBuffer copy = *original;
    copy.floatChannelData()[1][2] = 0.75f;
    EXPECT_EQ(copy.frameLength(), 3u);
    EXPECT_FLOAT_EQ(original->floatChannelData()[1][2], 0.25f);
    EXPECT_FLOAT_EQ(copy.floatChannelData()[1][2], 0.75f);
}
