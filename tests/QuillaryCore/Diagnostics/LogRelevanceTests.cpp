#include "QuillaryCore/Diagnostics/LogRelevance.hpp"

#include <gtest/gtest.h>

using namespace quillary;

namespace {

LogLine lineAtSecond(double seconds, std::string message, LogContext context = {}) {
    auto date = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    return LogLine{date, LogLevel::info, "T", std::move(message), std::move(context)};
}

std::vector<std::string> messages(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.message);
    return out;
}

}  // namespace

TEST(LogRelevance, WindowAloneWithoutSlug) {
    std::vector<LogLine> lines = {lineAtSecond(100, "early my-show"), lineAtSecond(995, "a"), lineAtSecond(1005, "b"),
                                  lineAtSecond(1010, "edge")};
    for (std::optional<std::string> slug : {std::optional<std::string>(), std::optional<std::string>("  \n")}) {
        EXPECT_EQ(messages(LogRelevance::relevantLines(lines, 1000, slug, 10)),
                  (std::vector<std::string>{"edge", "b", "a"}));
    }
}

TEST(LogRelevance, SlugMentionsOutsideTheWindowInAnyCase) {
    std::vector<LogLine> lines = {lineAtSecond(10, "Polled My-Show"), lineAtSecond(20, "other", {{"my-show", "x"}}),
                                  lineAtSecond(30, "other", {{"slug", "MY-SHOW"}}), lineAtSecond(1000, "near")};
    EXPECT_EQ(messages(LogRelevance::relevantLines(lines, 1000, std::string(" my-show "), 5)),
              (std::vector<std::string>{"near", "other", "Polled My-Show"}));
}

TEST(LogRelevance, EqualTimesKeepInputOrder) {
    std::vector<LogLine> lines = {lineAtSecond(50, "first"), lineAtSecond(50, "second")};
    EXPECT_EQ(messages(LogRelevance::relevantLines(lines, 50, std::nullopt, 1)),
              (std::vector<std::string>{"first", "second"}));
}
