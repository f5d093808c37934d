#include <gtest/gtest.h>

#include "AudioCommon/Audio/AudioRingBuffer.hpp"
#include "AudioCommon/Audio/AudioSampleRingBuffer.hpp"

namespace audiocommon {
namespace {

TEST(AudioRingBufferTest, KeepsTheNewestSamplesAndPadsReadsWithZeros) {
    AudioRingBuffer full(4);
    full.write({1, 2, 3, 4, 5});
    EXPECT_EQ(full.available(), 4);
    EXPECT_EQ(full.read(4), (std::vector<float>{2, 3, 4, 5}));

    AudioRingBuffer partial(8);
    const float three[] = {7, 8, 9};
    partial.write(three, 3);
    EXPECT_EQ(partial.read(0), std::vector<float>{});
    EXPECT_EQ(partial.available(), 3);
    EXPECT_EQ(partial.read(5), (std::vector<float>{7, 8, 9, 0, 0}));
    EXPECT_EQ(partial.available(), 0);

    AudioRingBuffer wrapping(3);
    wrapping.write({1, 2});
    wrapping.read(1);
    wrapping.write({3, 4, 5});
    EXPECT_EQ(wrapping.read(3), (std::vector<float>{3, 4, 5}));
}

TEST(AudioSampleRingBufferTest, OneSlotStaysEmptyAndPositionsWrap) {
    AudioSampleRingBuffer ring(720000);
    EXPECT_EQ(ring.availableToWrite(), 719999);

    AudioSampleRingBuffer small(4);
    const float samples[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(small.write(samples, 5), 3);
    EXPECT_EQ(small.availableToRead(), 3);
    float out[5] = {};
    EXPECT_EQ(small.read(out, 2), 2);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(small.write(samples + 3, 2), 2);  // wraps past the end
    EXPECT_EQ(small.read(out, 5), 3);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(small.read(out, 1), 0);
    small.write(samples, 2);
    small.reset();
    EXPECT_EQ(small.availableToRead(), 0);
}

}  // namespace
}  // namespace audiocommon
