#include "Platform/Concurrency/Cancellation.hpp"

#include <gtest/gtest.h>

using platform::concurrency::CancelledError;
using platform::concurrency::throwIfStopped;

TEST(Cancellation, ThrowsOnlyOnceStopIsRequested) {
    std::stop_source source;
    EXPECT_NO_THROW(throwIfStopped(source.get_token()));
    EXPECT_NO_THROW(throwIfStopped(std::stop_token()));
    source.request_stop();
    try {
        throwIfStopped(source.get_token());
        FAIL() << "no CancelledError";
    } catch (const platform::Error& error) {
        EXPECT_NE(dynamic_cast<const CancelledError*>(&error), nullptr);
        EXPECT_STREQ(error.what(), "The operation was cancelled.");
    }
}
