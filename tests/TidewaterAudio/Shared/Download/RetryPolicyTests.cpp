#include "TidewaterAudio/Shared/Download/RetryPolicy.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Http/HttpError.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"
#include "TidewaterAudio/Shared/UnifiedLog.hpp"
#include "tests/TidewaterAudio/Shared/Download/FakeHub.hpp"

namespace {

using namespace tidewater;
using platform::http::HttpError;


template <typename E>
std::exception_ptr pointerTo(E error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(RetryPolicy, WhichFailuresAreRetried) {
    const struct {
        std::exception_ptr error;
        bool retryable;
    } cases[] = {
        {pointerTo(HttpError(HttpError::Code::timedOut)), true},
        {pointerTo(HttpError(HttpError::Code::networkConnectionLost)), true},
        {pointerTo(HttpError(HttpError::Code::unsupportedURL)), false},
        {pointerTo(DownloadError::rateLimited(429, "x")), true},
        {pointerTo(DownloadError::invalidArtifact("p", "empty file")), true},
        {pointerTo(DownloadError::downloadFailed("p", 502)), true},
        {pointerTo(DownloadError::downloadFailed("p", 404)), false},
        {pointerTo(DownloadError::invalidResponse()), false},
        {pointerTo(DownloadError::htmlErrorResponse("p", "")), false},
        {pointerTo(DownloadError::networkDisabled("x")), false},
        {pointerTo(DownloadError::modelNotFound("p")), false},
        {pointerTo(DownloadError::modelMissing("r", {})), false},
        {pointerTo(DownloadError::tooLarge("p", 1)), false},
        {pointerTo(platform::concurrency::CancelledError()), false},
    };
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(RetryPolicy::isRetryable(c.error), c.retryable) << error.what();
        }
    }
}

TEST(RetryPolicy, CancellationIsFoundInsideOtherErrors) {
    EXPECT_TRUE(RetryPolicy::isCancellation(pointerTo(platform::concurrency::CancelledError())));
    std::exception_ptr nested;
    try {
        try {
            try {
                throw platform::concurrency::CancelledError();
            } catch (...) {
                std::throw_with_nested(std::runtime_error("middle"));
            }
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_TRUE(RetryPolicy::isCancellation(nested));
    EXPECT_FALSE(RetryPolicy::isCancellation(pointerTo(DownloadError::invalidResponse())));
}

class RetryLoopTest : public testing::Test {
protected:
    RetryLoopTest() {
        UnifiedLog::setDestination([this](UnifiedLog::Type, const std::string&, const std::string&,
                                          const std::string& message) { lines.push_back(message); });
    }
    ~RetryLoopTest() override { UnifiedLog::setDestination({}); }

    int run(int maxAttempts, const std::function<int(int)>& operation) {
        return RetryPolicy::withRetry<int>("file.bin", maxAttempts, 1, AppLogger("T"), clock, {}, operation);
    }

    hubtests::RecordingClock clock;
    std::vector<std::string> lines;
};

TEST_F(RetryLoopTest, BacksOffAndHonoursRetryAfterUpToThirtySeconds) {
    const int result = run(4, [](int attempt) {
        if (attempt == 1) {
            throw RetryPolicy::RetryAfterHint(pointerTo(DownloadError::rateLimited(429, "slow down")), 120);
        }
        if (attempt == 2) throw RetryPolicy::RetryAfterHint(pointerTo(DownloadError::rateLimited(429, "x")), 0.5);
        if (attempt == 3) throw DownloadError::downloadFailed("file.bin", 503);
        return attempt;
    });
    EXPECT_EQ(result, 4);
    EXPECT_EQ(clock.sleeps(), (std::vector<double>{30, 2, 4}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "Download attempt 1 for file.bin failed: Hugging Face rate limit encountered: slow down. Retrying in "
              "30.0s (server Retry-After).");
    EXPECT_TRUE(lines[1].ends_with("Retrying in 2.0s."));
}

TEST_F(RetryLoopTest, TheLastOrANonRetryableErrorIsThrownWithoutWaiting) {
    EXPECT_THROW(run(1, [](int) -> int { throw DownloadError::rateLimited(429, "x"); }), DownloadError);
    EXPECT_THROW(run(4, [](int) -> int { throw DownloadError::downloadFailed("p", 404); }), DownloadError);
    try {
        run(2, [](int) -> int {
            throw RetryPolicy::RetryAfterHint(pointerTo(DownloadError::rateLimited(503, "busy")), 3);
        });
        FAIL();
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.statusCode(), 503);
    }
    EXPECT_EQ(clock.sleeps(), std::vector<double>{3});
}

}  // namespace
