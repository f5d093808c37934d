#include <gtest/gtest.h>

#include "Platform/CoreML/MLModel.hpp"
#include "TidewaterAudio/VAD/VadManager.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/VAD/VadTestSupport.hpp"

namespace {

using namespace tidewater;
using Kind = VadStreamEvent::Kind;

struct Chunk {
    float probability;
    std::size_t length = 4096;
};

struct Expected {
    std::size_t chunkIndex;
    Kind kind;
    long long sample;
    std::optional<double> time;
};

class VadStreamingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new testsupport::TempDir;
        bundle = vadtests::writeBundle(folder->path() / "model");
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // Feeds the chunks in order and returns every event with its chunk index.
    static std::vector<Expected> events(const std::vector<Chunk>& chunks, bool returnSeconds = false,
                                        VadStreamState* finalState = nullptr) {
        VadManager manager(VadConfig(), platform::coreml::MLModel::load(bundle));
        VadStreamState state = manager.makeStreamState();
        std::vector<Expected> seen;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const std::vector<float> samples(chunks[i].length, chunks[i].probability);
            const VadStreamResult result =
                manager.processStreamingChunk(samples, state, VadSegmentationConfig(), returnSeconds, 1);
            EXPECT_EQ(result.probability, chunks[i].probability);
            if (result.event) seen.push_back({i, result.event->kind, result.event->sampleIndex, result.event->time});
            state = result.state;
        }
        if (finalState) *finalState = state;
        return seen;
    }

    static inline testsupport::TempDir* folder = nullptr;
    static inline std::filesystem::path bundle;
};

void expectEvents(const std::vector<Expected>& actual, const std::vector<Expected>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(actual[i].chunkIndex, expected[i].chunkIndex);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].sample, expected[i].sample);
        EXPECT_EQ(actual[i].time, expected[i].time);
    }
}

TEST_F(VadStreamingTest, EventsOfChunkSequences) {
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"speech then enough silence ends where the batch range ends",
         {{0.9f}, {0.9f}, {0.1f}, {0.1f}, {0.1f}, {0.1f}},
         {{0, Kind::speechStart, 0, {}}, {5, Kind::speechEnd, 9792, {}}}},
        {"a start is the chunk's start less the padding", {{0.1f}, {0.1f}, {0.9f}}, {{2, Kind::speechStart, 6592, {}}}},
        {"a short chunk moves positions by its own length",
         {{0.1f}, {0.9f, 1000}},
         {{1, Kind::speechStart, 4096 + 1000 - 1600 - 1000, {}}}},
        {"between the thresholds keeps the region open",
         {{0.9f}, {0.8f}, {0.8f}, {0.8f}, {0.8f}},
         {{0, Kind::speechStart, 0, {}}}},
        {"speech cancels a pending silence without an event",
         {{0.9f}, {0.1f}, {0.1f}, {0.9f}, {0.1f}, {0.1f}, {0.1f}, {0.1f}},
         {{0, Kind::speechStart, 0, {}}, {7, Kind::speechEnd, 20480 + 1600 - 4096, {}}}},
        {"a chunk between keeps a pending silence",
         {{0.9f}, {0.1f}, {0.8f}, {0.1f}, {0.1f}},
         {{0, Kind::speechStart, 0, {}}, {4, Kind::speechEnd, 8192 + 1600 - 4096, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectEvents(events(c.chunks), c.expected);
    }
}

TEST_F(VadStreamingTest, EventTimesInSecondsAtTheGivenResolution) {
    expectEvents(events({{0.9f}, {0.9f}, {0.1f}, {0.1f}, {0.1f}, {0.1f}}, true),
                 {{0, Kind::speechStart, 0, 0.0}, {5, Kind::speechEnd, 9792, 0.6}});
    expectEvents(events({{0.1f}, {0.1f}, {0.9f}}, true), {{2, Kind::speechStart, 6592, 0.4}});
}

TEST_F(VadStreamingTest, TheStateKeepsCountAndThePendingSilence) {
    VadStreamState state;
    events({{0.9f}, {0.1f}, {0.9f, 1000}, {0.1f, 2000}}, false, &state);
    EXPECT_TRUE(state.triggered);
    EXPECT_EQ(state.tempEndSample, 4096 + 4096 + 1000 + 2000);
    EXPECT_EQ(state.processedSamples, 4096 + 4096 + 1000 + 2000);
    EXPECT_EQ(state.modelState.context, std::vector<float>(64, 0.1f));
}

TEST_F(VadStreamingTest, AFailedChunkThrows) {
    VadManager manager(VadConfig{}, std::shared_ptr<platform::coreml::MLModel>{});
    EXPECT_THROW(manager.processStreamingChunk(std::vector<float>(4096, 0.9f), manager.makeStreamState(),
                                               VadSegmentationConfig()),
                 VadError);
}

}  // namespace
