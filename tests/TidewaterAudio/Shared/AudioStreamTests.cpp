#include <numeric>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Platform/AVAudio/AVAudioFormat.hpp"
#include "TidewaterAudio/Shared/AudioStream.hpp"

namespace {

using namespace tidewater;
using Chunking = AudioStreamChunkingStrategy;
using Startup = AudioStreamStartupStrategy;

// Samples numbered from `first`, so a chunk shows where it came from.
std::vector<float> numbered(std::size_t count, float first = 1.0f) {
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

struct Emitted {
    std::size_t size;
    float firstValue;
    double time;
};

TEST(AudioStreamTest, StartupStrategiesShapeTheFirstChunks) {
    struct Case {
        const char* name;
        Startup startup;
        std::vector<std::size_t> blocks;
        std::vector<Emitted> expected;
    };
    // 1 s chunks every 0.5 s at 16 kHz from stream time 10; capacity 24000.
    const std::vector<Case> cases = {
        {"wait for a full chunk", Startup::waitForFullChunk, {15999, 1, 8000}, {{16000, 1, 10.0}, {16000, 8001, 10.5}}},
        {"start silent", Startup::startSilent, {7999, 1, 8000}, {{16000, 0, 9.5}, {16000, 1, 10.0}}},
        {"ramp up",
         Startup::rampUpChunkSize,
         {7999, 1, 8000, 8000},
         {{8000, 1, 10.0}, {16000, 1, 10.0}, {16000, 8001, 10.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStream stream(1.0, 0.5, 10.0, Chunking::useFixedSkip, c.startup, 16000);
        std::vector<Emitted> emitted;
        std::vector<std::size_t> emittedAfterBlock;
        stream.bind([&](const std::vector<float>& chunk, double time) {
            emitted.push_back({chunk.size(), chunk.front(), time});
        });
        float next = 1.0f;
        for (std::size_t block : c.blocks) {
            stream.write(numbered(block, next));
            next += static_cast<float>(block);
            emittedAfterBlock.push_back(emitted.size());
        }
        EXPECT_EQ(emittedAfterBlock.front(), 0u) << "a chunk came early";
        ASSERT_EQ(emitted.size(), c.expected.size());
        for (std::size_t i = 0; i < emitted.size(); ++i) {
            SCOPED_TRACE("chunk " + std::to_string(i));
            EXPECT_EQ(emitted[i].size, c.expected[i].size);
            EXPECT_EQ(emitted[i].firstValue, c.expected[i].firstValue);
            EXPECT_DOUBLE_EQ(emitted[i].time, c.expected[i].time);
        }
    }
}

TEST(AudioStreamTest, StartSilentChunkBeginsWithTheSkipInZeros) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::startSilent, 16000);
    stream.write(numbered(8000));
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(std::count(chunk->chunk.begin(), chunk->chunk.begin() + 8000, 0.0f), 8000);
    EXPECT_EQ(chunk->chunk[8000], 1.0f);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, -0.5);
}

TEST(AudioStreamTest, RejectsImpossibleGeometry) {
    struct Case {
        const char* name;
        double duration;
        std::optional<double> skip;
        std::optional<double> capacity;
        AudioStreamError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"duration rounds to no sample", 0.00001, {}, {}, AudioStreamError::Kind::invalidChunkDuration},
        {"skip longer than the duration", 1.0, 1.5, {}, AudioStreamError::Kind::invalidChunkSkip},
        {"skip rounds to no sample", 1.0, 0.00001, {}, AudioStreamError::Kind::invalidChunkSkip},
        {"capacity below one chunk", 1.0, 0.5, 0.5, AudioStreamError::Kind::bufferTooSmall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AudioStream stream(c.duration, c.skip, 0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000,
                               c.capacity);
            ADD_FAILURE() << "accepted";
        } catch (const AudioStreamError& error) {
            EXPECT_EQ(error.kind(), c.kind);
        }
    }
}

TEST(AudioStreamTest, MostRecentKeepsOnlyTheNewestChunk) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useMostRecent, Startup::waitForFullChunk, 16000);
    stream.write(numbered(40000));
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk, numbered(16000, 24001));
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 1.5);
    EXPECT_FALSE(stream.readChunkIfAvailable());
    // The overlap stays: 8000 more samples complete the next chunk.
    stream.write(numbered(8000, 40001));
    const auto next = stream.readChunkIfAvailable();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->chunk.front(), 32001.0f);
    EXPECT_DOUBLE_EQ(next->chunkStartTime, 2.0);
}

TEST(AudioStreamTest, TimeStampsInsertSilenceOrOverwrite) {
    // 8000 samples end at 0.5 s; the next 4000 are stamped to end 0.25 s
    // later (4000 zeros first) or 0.25 s earlier (over the last 4000).
    struct Case {
        const char* name;
        double stamp;
        std::vector<float> expected;
    };
    std::vector<float> later = numbered(8000);
    later.insert(later.end(), 4000, 0.0f);
    const std::vector<float> block = numbered(4000, 100001);
    later.insert(later.end(), block.begin(), block.end());
    std::vector<float> earlier = numbered(4000);
    earlier.insert(earlier.end(), block.begin(), block.end());
    const std::vector<Case> cases = {{"later", 1.0, later}, {"earlier", 0.5, earlier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStream stream(c.expected.size() / 16000.0, {}, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk,
                           16000, 2.0);
        stream.write(numbered(8000), 0.5);
        stream.write(block, c.stamp);
        const auto chunk = stream.readChunkIfAvailable();
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->chunk, c.expected);
        EXPECT_DOUBLE_EQ(chunk->chunkStartTime, 0.0);
    }
}

TEST(AudioStreamTest, ABlockLongerThanTheBufferKeepsItsNewestSamples) {
    struct Case {
        const char* name;
        Chunking chunking;
        std::optional<double> stamp;
        std::size_t kept;
    };
    const std::vector<Case> cases = {
        {"fixed skip", Chunking::useFixedSkip, {}, 24000},
        {"fixed skip, stamped", Chunking::useFixedSkip, 3.0, 24000},
        {"most recent", Chunking::useMostRecent, {}, 16000},
        {"most recent, stamped", Chunking::useMostRecent, 3.0, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioStream stream(1.0, 0.5, 0.0, c.chunking, Startup::waitForFullChunk, 16000);
        stream.write(numbered(48000), c.stamp);
        const auto chunk = stream.readChunkIfAvailable();
        ASSERT_TRUE(chunk);
        // The chunk is the oldest kept audio under fixed skip, the newest
        // under most recent; its time is that of its first sample.
        const float first = c.chunking == Chunking::useFixedSkip ? 48000.0f - c.kept + 1 : 48000.0f - 16000 + 1;
        EXPECT_EQ(chunk->chunk.front(), first);
        EXPECT_DOUBLE_EQ(chunk->chunkStartTime, (first - 1) / 16000.0);
    }
}

TEST(AudioStreamTest, WithChunkCallsTheBodyOnlyWhenAChunkIsReady) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    int calls = 0;
    const auto body = [&](std::span<const float> chunk, double time) {
        ++calls;
        EXPECT_EQ(chunk.size(), 16000u);
        EXPECT_EQ(time, 0.0);
    };
    stream.write(numbered(15999));
    EXPECT_FALSE(stream.withChunkIfAvailable(body));
    stream.write(numbered(1));
    EXPECT_TRUE(stream.withChunkIfAvailable(body));
    EXPECT_EQ(calls, 1);
}

TEST(AudioStreamTest, AnEmptyWriteCallsNothing) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    stream.write(numbered(16000));
    int calls = 0;
    stream.bind([&](const std::vector<float>&, double) { ++calls; });
    stream.write(std::vector<float>{});
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(stream.hasNewChunk());
    stream.write(numbered(1));
    EXPECT_EQ(calls, 1);
}

TEST(AudioStreamTest, ACallbackFailureEndsTheWriteAndItsChunkIsConsumed) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    int calls = 0;
    stream.bind([&](const std::vector<float>&, double) {
        ++calls;
        throw std::runtime_error("consumer failed");
    });
    EXPECT_THROW(stream.write(numbered(24000)), std::runtime_error);
    EXPECT_EQ(calls, 1);
    stream.unbind();
    const auto next = stream.readChunkIfAvailable();
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->chunkStartTime, 0.5);
}

TEST(AudioStreamTest, ACallbackMayCallBackIntoTheStream) {
    AudioStream stream(1.0, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    std::vector<double> times;
    stream.bind([&](const std::vector<float>&, double time) {
        times.push_back(time);
        if (times.size() == 2) stream.unbind();
    });
    stream.write(numbered(24000));
    stream.write(numbered(8000));
    EXPECT_EQ(times, (std::vector<double>{0.0, 0.5}));
    EXPECT_TRUE(stream.hasNewChunk());
}

}  // namespace

namespace {

TEST(AudioStreamTest, PCMBuffersAreConvertedToTheStreamsRate) {
    namespace av = platform::avaudio;
    AudioStream stream(1.0, {}, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 16000);
    auto format = av::AVAudioFormat::make(av::AVAudioCommonFormat::pcmFormatInt16, 48000, 2, true);
    auto buffer = av::AVAudioPCMBuffer::make(*format, 48000);
    buffer->setFrameLength(48000);
    for (av::AVAudioFrameCount f = 0; f < 48000; ++f) {
        buffer->setSampleFromFloat(0, f, 0.25f);
        buffer->setSampleFromFloat(1, f, 0.25f);
    }
    stream.write(*buffer);
    stream.write(*buffer);
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk.size(), 16000u);
    EXPECT_NEAR(chunk->chunk[8000], 0.25f, 1e-3f);
}

}  // namespace
