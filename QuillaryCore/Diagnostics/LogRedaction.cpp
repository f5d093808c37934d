#include "QuillaryCore/Diagnostics/LogRedaction.hpp"

#include <vector>

#include <fmt/format.h>

#include "Platform/Errors/Error.hpp"
#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Regex.hpp"

namespace quillary::LogRedaction {
namespace {

using platform::unicode::Regex;

struct Replacement {
    Regex pattern;
    std::string text;
};

// Applied in this order, each on the output of the one before. Linux home
// folders (/home/<name>, /root) are covered beside the macOS /Users form.
const std::vector<Replacement>& replacements() {
    static const std::vector<Replacement> table = [] {
        std::vector<Replacement> list;
        list.push_back({Regex(R"(https?://[^\s"'<>]+)"), "<redacted-url>"});
        list.push_back({Regex(R"(file://[^\s"'<>]+)"), "<redacted-path>"});
        list.push_back({Regex(R"(/Users/[^\s"'<>]+)"), "<redacted-path>"});
        list.push_back({Regex(R"(/home/[^\s"'<>]+)"), "<redacted-path>"});
        list.push_back({Regex(R"(/root/[^\s"'<>]+)"), "<redacted-path>"});
        list.push_back({Regex(R"(~/[^\s"'<>]+)"), "<redacted-path>"});
        list.push_back({Regex(R"([A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})", Regex::caseInsensitive), "[email]"});
        return list;
    }();
    return table;
}

}  // namespace

const std::set<std::string>& sensitiveKeys() {
    static const std::set<std::string> keys = {"title",  "path",  "url",    "slug",    "guid",
                                               "token",  "secret", "email", "handle",  "feed",
                                               "target", "query", "account", "profile", "name"};
    return keys;
}

std::string scrub(std::string_view text) {
    std::string out(text);
    for (const Replacement& step : replacements()) out = step.pattern.replaceAllLiteral(out, step.text);
    return out;
}

std::string scrubSnapshot(std::string_view text) { return scrub(text); }

std::string errorLogText(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const platform::Error*>(&error)) return ours->logDescription();
    return error.what();
}

std::string errorLogText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return errorLogText(thrown);
    } catch (...) {
        return "an unknown error";
    }
}

std::string scrubbedError(const std::exception& error) { return scrub(errorLogText(error)); }

std::string redact(const LogLine& line) {
    LogContext context;
    context.reserve(line.context.size());
    for (const auto& [key, value] : line.context) {
        bool sensitive = sensitiveKeys().count(platform::unicode::lowercased(key)) > 0;
        context.emplace_back(key, sensitive ? "<redacted>" : scrub(value));
    }
    std::string out = fmt::format("{} [{}] [{}] {}", logTimeOfDay(line.date), rawValue(line.level), line.component,
                                  scrub(line.message));
    appendLogContext(out, context);
    return out;
}

}  // namespace quillary::LogRedaction
