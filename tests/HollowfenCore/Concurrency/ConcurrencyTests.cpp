#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HollowfenCore/Concurrency/EarlyStopActor.hpp"
#include "HollowfenCore/Concurrency/PropertyLock.hpp"
#include "HollowfenCore/Concurrency/UnfairLock.hpp"
#include "HollowfenCore/Concurrency/WeakSendableWrapper.hpp"
#include "HollowfenCore/Core/HollowfenCoreError.hpp"
#include "Platform/Identifiers/UUID.hpp"

namespace hollowfen {
namespace {

struct Counted {
    PropertyLock<int> count{0};
};

void to_json(nlohmann::json& json, const Counted& record) { json = {{"count", record.count}}; }
void from_json(const nlohmann::json& json, Counted& record) { json.at("count").get_to(record.count); }

TEST(HollowfenConcurrency, ErrorTextIsTheMessageItself) {
    EXPECT_STREQ(HollowfenCoreError::invalidConfiguration("any message at all").what(), "any message at all");
}

TEST(HollowfenConcurrency, EarlyStopFlagsPerWindow) {
    EarlyStopActor actor;
    const std::string window = platform::identifiers::newUUIDString();
    EXPECT_FALSE(actor.get(window));
    EXPECT_EQ(actor.remove(window), std::nullopt);
    actor.set(true, window);
    EXPECT_TRUE(actor.get(window));
    EXPECT_EQ(actor.remove(window), true);
    EXPECT_FALSE(actor.get(window));
}

TEST(HollowfenConcurrency, WeakWrapperReadsAbsentOnceTheObjectIsGone) {
    auto object = std::make_shared<int>(7);
    WeakSendableWrapper<int> box(object);
    ASSERT_NE(box.value(), nullptr);
    EXPECT_EQ(*box.value(), 7);
    object.reset();
    EXPECT_EQ(box.value(), nullptr);
}

TEST(HollowfenConcurrency, PropertyLockCodesAsTheBareValue) {
    Counted record;
    record.count.setWrappedValue(42);
    nlohmann::json json = record;
    EXPECT_EQ(json.dump(), R"({"count":42})");
    Counted decoded = nlohmann::json::parse(R"({"count":5})").get<Counted>();
    EXPECT_EQ(decoded.count.wrappedValue(), 5);
}

TEST(HollowfenConcurrency, PropertyLockChangesFromManyThreadsAreAllKept) {
    PropertyLock<int> total(0);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 1000; ++i) total.modify([](int& value) { ++value; });
            });
        }
    }
    EXPECT_EQ(total.wrappedValue(), 4000);
}

TEST(HollowfenConcurrency, ThrowingBodyLeavesTheLockReleased) {
    UnfairLock lock;
    EXPECT_THROW(lock.withLock([]() -> int { throw std::runtime_error("body failed"); }), std::runtime_error);
    EXPECT_EQ(lock.withLock([] { return 3; }), 3);
}

}  // namespace
}  // namespace hollowfen
