#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/ErrorCategory.hpp"
#include "QuillaryCore/Pipeline/QueueLane.hpp"
#include "QuillaryCore/Models/UpNextRanker.hpp"
#include "QuillaryCore/Pipeline/WorkerConfig.hpp"

using namespace quillary;

namespace {

TEST(ErrorCategoryTest, MessageDecidesBeforeThePhase) {
    struct Case {
        std::string phase, message, category;
    };
    for (const Case& test : std::vector<Case>{
             {"download", "HTTP 404", "not_found"},
             {"download", "HTTP 500", "download"},
             {"transcribe", "DISK FULL while writing", "disk"},
             {"Download", "HTTP 500", "unknown"},
             {"ocr", "not found and no space", "disk"},
             {"finalize", "size exceeds the cap", "too_large"},
             {"transcribe", "limit exceeded", "whisper"},
             {"library", "could not write", "disk"},
             {"downloading", "", "download"},
             {"transcribing", "", "whisper"},
             {"ocr", "", "ocr"},
             {"", "", "unknown"},
             {"download", "ENOSPC", "disk"},
             {"download", "HTTP 413", "too_large"},
         }) {
        EXPECT_EQ(ErrorCategory::classify(test.phase, test.message), test.category) << test.phase << " / " << test.message;
    }
}

TEST(WorkerConfigTest, LimitAndClassByModeAndCores) {
    struct Case {
        bool power, automatic;
        int manual, cores, limit;
        TaskQoS qos;
    };
    for (const Case& test : std::vector<Case>{{true, true, 0, 8, 2, TaskQoS::userInitiated},
                                              {true, true, 0, 7, 1, TaskQoS::userInitiated},
                                              {false, true, 5, 16, 1, TaskQoS::utility},
                                              {true, false, 0, 8, 1, TaskQoS::userInitiated},
                                              {false, false, -3, 8, 1, TaskQoS::utility},
                                              {false, false, 6, 1, 6, TaskQoS::utility},
                                              {true, false, 6, 1, 6, TaskQoS::userInitiated}}) {
        EXPECT_EQ(WorkerConfig::from(test.power, test.automatic, test.manual, test.cores),
                  WorkerConfig(test.limit, test.qos));
    }
    EXPECT_EQ(WorkerConfig(0, TaskQoS::utility).concurrencyLimit, 1);
}

TEST(UpNextRankingTest, RanksAndLanes) {
    EXPECT_EQ(UpNextRanker::rank(3), (std::vector<std::int64_t>{1000002, 1000001, 1000000}));
    EXPECT_EQ(UpNextRanker::rank(1), (std::vector<std::int64_t>{1000000}));
    EXPECT_TRUE(UpNextRanker::rank(0).empty());
    EXPECT_TRUE(UpNextRanker::rank(-2).empty());

    EXPECT_EQ(queueLaneOf("pending", 1000000), QueueLane::upNext);
    EXPECT_EQ(queueLaneOf("pending", 0), QueueLane::comingUp);
    EXPECT_EQ(queueLaneOf("pending", -5), QueueLane::comingUp);
    EXPECT_EQ(queueLaneOf("transcribing", 0), QueueLane::nowTranscribing);
    EXPECT_EQ(queueLaneOf("downloaded", 1000000), QueueLane::comingUp);
    EXPECT_EQ(queueLaneFromRawValue("upNext"), QueueLane::upNext);
    EXPECT_FALSE(queueLaneFromRawValue("upnext"));
}

}  // namespace
