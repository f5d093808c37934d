#include "TidewaterAudio/Shared/Download/RetryPolicy.hpp"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Errors/ErrorText.hpp"
#include "Platform/Http/HttpError.hpp"
#include "TidewaterAudio/Shared/Download/DownloadError.hpp"

namespace tidewater {
namespace {

using platform::http::HttpError;

bool isTransientTransportFailure(HttpError::Code code) {
    switch (code) {
        case HttpError::Code::timedOut:
        case HttpError::Code::cannotConnectToHost:
        case HttpError::Code::cannotFindHost:
        case HttpError::Code::networkConnectionLost:
        case HttpError::Code::secureConnectionFailed: return true;
        default: return false;
    }
}

bool isRetryableDownloadError(const DownloadError& error) {
    switch (error.kind()) {
        case DownloadError::Kind::rateLimited:
        case DownloadError::Kind::invalidArtifact: return true;
        case DownloadError::Kind::downloadFailed: {
            const auto status = error.underlyingHTTPStatus();
            return status && *status >= 500 && *status <= 599;
        }
        default: return false;
    }
}

// The error nested inside `error`, or nothing.
std::exception_ptr nestedIn(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::nested_exception& nested) {
        return nested.nested_ptr();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

bool RetryPolicy::isRetryable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& transport) {
        return isTransientTransportFailure(transport.code());
    } catch (const DownloadError& download) {
        return isRetryableDownloadError(download);
    } catch (...) {
        return false;
    }
}

bool RetryPolicy::isCancellation(const std::exception_ptr& error) {
    std::set<const void*> visited;
    for (std::exception_ptr current = error; current; current = nestedIn(current)) {
        try {
            std::rethrow_exception(current);
        } catch (const platform::concurrency::CancelledError&) {
            return true;
        } catch (const std::exception& other) {
            if (!visited.insert(&other).second) return false;
        } catch (...) {
            return false;
        }
    }
    return false;
}

void RetryPolicy::waitOrThrow(std::exception_ptr error, int attempt, const std::string& label, int maxAttempts,
                              double minBackoff, const AppLogger& logger, const HubClock& clock, std::stop_token stop) {
    double hint = 0;
    try {
        std::rethrow_exception(error);
    } catch (const RetryAfterHint& withHint) {
        error = withHint.underlying();
        hint = withHint.retryAfter();
    } catch (...) {
        // Any other error carries no hint; it is judged below as it is.
    }
    if (attempt >= maxAttempts || !isRetryable(error)) std::rethrow_exception(error);

    const double backoff = minBackoff * std::pow(2.0, attempt - 1);
    const double cappedHint = std::min(hint, maxRetryAfterSeconds);
    const bool serverAsked = cappedHint > backoff;
    const double delay = serverAsked ? cappedHint : backoff;
    logger.warning(fmt::format("Download attempt {} for {} failed: {}. Retrying in {:.1f}s{}.", attempt, label,
                               platform::errorText(error), delay, serverAsked ? " (server Retry-After)" : ""));
    clock.sleep(delay, stop);
}

}  // namespace tidewater
