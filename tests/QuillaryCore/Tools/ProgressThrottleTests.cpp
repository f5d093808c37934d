#include "QuillaryCore/Tools/ProgressThrottle.hpp"

#include <gtest/gtest.h>

using namespace quillary;

namespace {

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    void advance(double seconds) {
        now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    SteadyClock reader() {
        return [this] { return now; };
    }
};

}  // namespace

TEST(ProgressThrottle, NeedsBothDistanceAndTime) {
    ManualClock clock;
    ProgressThrottle throttle(0.002, 0.25, clock.reader());
    EXPECT_TRUE(throttle.shouldEmit(0.10));
    clock.advance(0.001);
    EXPECT_FALSE(throttle.shouldEmit(0.1015));
    clock.advance(0.001);
    EXPECT_FALSE(throttle.shouldEmit(0.103));
    clock.advance(0.3);
    EXPECT_TRUE(throttle.shouldEmit(0.103));
    clock.advance(100);
    EXPECT_FALSE(throttle.shouldEmit(0.1049));
    EXPECT_TRUE(throttle.shouldEmit(0.099));
}

TEST(ProgressThrottle, ForceAlwaysPassesAndResetsTheClock) {
    ManualClock clock;
    ProgressThrottle throttle(0.002, 0.25, clock.reader());
    EXPECT_TRUE(throttle.shouldEmit(0.5));
    clock.advance(0.001);
    EXPECT_TRUE(throttle.shouldEmit(0.5, true));
    clock.advance(0.2);
    EXPECT_FALSE(throttle.shouldEmit(0.6));
}

TEST(HeartbeatThrottle, OncePerInterval) {
    ManualClock clock;
    HeartbeatThrottle throttle(30, clock.reader());
    std::vector<bool> answers;
    double previous = 0;
    for (double at : {0.0, 10.0, 29.9, 30.0}) {
        clock.advance(at - previous);
        previous = at;
        answers.push_back(throttle.shouldBeat());
    }
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false, true}));
}
