#include <gtest/gtest.h>

#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/ChunkProcessor.hpp"
#include "TidewaterAudio/Shared/ArrayAudioSampleSource.hpp"

namespace tidewater {
namespace {

using Totals = ChunkProcessor::ProbeTotals;
using Lists = std::vector<std::vector<TimedToken>>;

ChunkProcessor chunks() { return ChunkProcessor(std::make_shared<ArrayAudioSampleSource>(std::vector<float>{}), 0); }

// Plan A's probe: `count` tokens; plan C repeats `confirmed` of them and adds `extra`.
std::pair<Lists, Lists> probes(std::int64_t count, std::int64_t confirmed, std::int64_t extra) {
    std::vector<TimedToken> a, c;
    for (std::int64_t i = 0; i < count; ++i) a.push_back({i + 1, 10 * i, 0.9f, 1});
    for (std::int64_t i = 0; i < confirmed; ++i) c.push_back({i + 1, 10 * i + 12, 0.9f, 1});
    for (std::int64_t i = 0; i < extra; ++i) c.push_back({500 + i, 10 * i, 0.9f, 1});
    return {{a}, {c}};
}

TEST(DualDecodeArbitrationTest, Bounds) {
    struct Case {
        const char* name;
        Totals a, b, c;
        std::int64_t confirmed;
        char choice;
    };
    const std::vector<Case> cases = {
        {"C on every bound", {20, 18.0f}, {20, 18.0f}, {23, 23 * 0.88f}, 15, 'C'},
        {"C confidence too low", {20, 18.0f}, {20, 18.0f}, {23, 23 * 0.86f}, 15, 'A'},
        {"C too few tokens", {20, 18.0f}, {20, 18.0f}, {22, 22 * 0.88f}, 15, 'A'},
        {"C agreement too low", {20, 18.0f}, {20, 18.0f}, {23, 23 * 0.88f}, 14, 'A'},
        {"B on the ratio bound", {10, 8.0f}, {9, 9 * 0.802f}, {10, 8.0f}, 10, 'B'},
        {"B margin too small", {10, 8.0f}, {9, 9 * 0.8005f}, {10, 8.0f}, 10, 'A'},
        {"B far too few keeps A", {10, 8.0f}, {5, 5.0f}, {10, 8.0f}, 10, 'A'},
    };
    for (const auto& c : cases) {
        auto [probesA, probesC] = probes(c.a.count, c.confirmed, c.c.count - c.confirmed);
        EXPECT_EQ(chunks().arbitrate(c.a, c.b, c.c, probesA, probesC).choice, c.choice) << c.name;
    }
}

TEST(DualDecodeArbitrationTest, SkippedProbeLogLine) {
    auto arbitration = chunks().arbitrate({}, {}, {}, {}, {});
    EXPECT_EQ(arbitration.choice, 'A');
    EXPECT_EQ(ChunkProcessor::probeLogLine({}, {}, {}, arbitration),
              "[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) C=(n=0, conf=-inf) B/A=1.0 C/A=1.0 "
              "C-agree=1.0 -> A");
}

}  // namespace
}  // namespace tidewater
