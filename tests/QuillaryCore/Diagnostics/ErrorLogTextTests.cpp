#include <exception>
#include <stdexcept>

#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Pipeline/FeedIngestor.hpp"
#include "QuillaryCore/Security/URLSafetyError.hpp"
#include "QuillaryCore/Tools/SubprocessError.hpp"
#include "QuillaryCore/Tools/Timeout.hpp"

using namespace quillary;

namespace {

struct Case {
    const char* name;
    std::exception_ptr error;
    std::string userText;
    std::string logText;
};

// The log gets the case and its detail, the user the worded text; an error
// wrapped in another keeps its own log text inside.
TEST(ErrorLogText, TheSystemsErrorsLogTheirCaseAndDetailOthersTheirText) {
    const auto timedOut = std::make_exception_ptr(SubprocessError::timedOut("/usr/bin/yt-dlp", {"-J", "secret"}));
    const std::vector<Case> cases = {
        {"time-out", std::make_exception_ptr(TimeoutError(600)), "operation timed out after 600.0s",
         "timedOut(600.0s)"},
        {"refused host", std::make_exception_ptr(URLSafetyError::privateHost("10.0.0.1")),
         "The address points to a private or local host (10.0.0.1) and is not fetched.", "privateHost(\"10.0.0.1\")"},
        {"wrapped", std::make_exception_ptr(FeedIngestorError::fetchFailed(timedOut)),
         "The show could not be refreshed: yt-dlp did not finish in time and was stopped.",
         "fetchFailed(timedOut(yt-dlp, 2 arguments))"},
        {"foreign", std::make_exception_ptr(std::runtime_error("plain words")), "plain words", "plain words"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogRedaction::errorLogText(c.error), c.logText) << c.name;
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.userText) << c.name;
            EXPECT_EQ(LogRedaction::errorLogText(error), c.logText) << c.name;
        }
    }
    EXPECT_EQ(LogRedaction::errorLogText(std::make_exception_ptr(42)), "an unknown error");
}

}  // namespace
