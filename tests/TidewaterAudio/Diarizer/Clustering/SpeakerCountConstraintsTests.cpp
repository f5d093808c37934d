#include "TidewaterAudio/Diarizer/Clustering/SpeakerCountConstraints.hpp"

#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/TidewaterAudio/Shared/ToolkitLogRecorder.hpp"

namespace {

using tidewater::SpeakerCountConstraints;
using Count = std::optional<std::int64_t>;

TEST(SpeakerCountConstraintsTest, ResolveTable) {
    const struct {
        std::string name;
        std::int64_t embeddings;
        Count exact, minimum, maximum;
        SpeakerCountConstraints resolved;
    } cases[] = {
        {"no counts", 10, {}, {}, {}, {{}, 1, 10}},
        {"an exact count", 10, 3, {}, {}, {3, 3, 3}},
        {"an exact count above the embeddings", 10, 20, {}, {}, {10, 10, 10}},
        {"an exact count of 0", 10, 0, {}, {}, {1, 1, 1}},
        {"an exact count overrides the bounds", 10, 4, 2, 8, {4, 4, 4}},
        {"a minimum above the maximum", 10, {}, 5, 3, {3, 3, 3}},
        {"a minimum only", 10, {}, 2, {}, {{}, 2, 10}},
        {"a minimum above the embeddings pins the count", 10, {}, 15, {}, {10, 10, 10}},
        {"no embeddings", 0, {}, {}, {}, {1, 1, 1}},
        {"a maximum only", 10, {}, {}, 4, {{}, 1, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpeakerCountConstraints::resolve(c.embeddings, c.exact, c.minimum, c.maximum), c.resolved) << c.name;
    }
}

TEST(SpeakerCountConstraintsTest, LogsTheClampAndTheResolvedBounds) {
    toolkittests::ToolkitLogRecorder log;
    SpeakerCountConstraints::resolve(10, {}, 5, 3);
    SpeakerCountConstraints::resolve(10, {}, {}, {});
    EXPECT_THAT(log.messages("SpeakerCountConstraints"),
                testing::ElementsAre("minSpeakers (5) > maxSpeakers (3); clamping minSpeakers to 3",
                                     "Resolved constraints: numSpeakers=3, min=3, max=3",
                                     "Resolved constraints: numSpeakers=nil, min=1, max=10"));
    EXPECT_EQ(log.records().at(0).type, tidewater::UnifiedLog::Type::error);
    EXPECT_EQ(log.records().at(1).type, tidewater::UnifiedLog::Type::debug);
}

}  // namespace
