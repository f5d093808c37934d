#include "Platform/Concurrency/BoundedChannel.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using platform::concurrency::BoundedChannel;
using platform::concurrency::PushResult;

TEST(BoundedChannel, KeepsTheNewestValuesWhenFull) {
    BoundedChannel<int> channel(3);
    std::vector<PushResult> results;
    for (int i = 1; i <= 5; ++i) results.push_back(channel.push(i));
    EXPECT_EQ(results, (std::vector<PushResult>{PushResult::enqueued, PushResult::enqueued, PushResult::enqueued,
                                                PushResult::dropped, PushResult::dropped}));
    EXPECT_EQ(channel.tryPop(), 3);
    EXPECT_EQ(channel.tryPop(), 4);
    EXPECT_EQ(channel.tryPop(), 5);
    EXPECT_EQ(channel.tryPop(), std::nullopt);
}

TEST(BoundedChannel, CloseDrainsWhatIsBufferedThenEnds) {
    BoundedChannel<std::string> channel(4);
    channel.push("a");
    channel.push("b");
    channel.close();
    EXPECT_EQ(channel.push("c"), PushResult::terminated);
    std::stop_source never;
    EXPECT_EQ(channel.pop(never.get_token()), "a");
    EXPECT_EQ(channel.pop(never.get_token()), "b");
    EXPECT_EQ(channel.pop(never.get_token()), std::nullopt);
}

TEST(BoundedChannel, PopWaitsForAProducerOnAnotherThread) {
    BoundedChannel<int> channel(128);
    std::jthread producer([&] {
        for (int i = 0; i < 100; ++i) channel.push(i);
        channel.close();
    });
    std::vector<int> received;
    while (auto value = channel.pop(std::stop_token())) received.push_back(*value);
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) expected[i] = i;
    EXPECT_EQ(received, expected);
}

TEST(BoundedChannel, PopEndsWhenStopIsRequested) {
    BoundedChannel<int> channel(1);
    std::stop_source stop;
    std::optional<int> result = 7;
    std::jthread consumer([&] { result = channel.pop(stop.get_token()); });
    stop.request_stop();
    consumer.join();
    EXPECT_EQ(result, std::nullopt);
    EXPECT_FALSE(channel.isClosed());
}

TEST(BoundedChannel, RefusesZeroCapacity) { EXPECT_THROW(BoundedChannel<int>(0), std::invalid_argument); }
