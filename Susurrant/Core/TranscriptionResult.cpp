#include "Susurrant/Core/TranscriptionResult.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Utilities/JSONReading.hpp"
#include "Susurrant/Utilities/NumberText.hpp"

namespace susurrant {

using namespace jsonreading;
using hollowfen::Logging;

namespace {

long long tokenCount(const std::vector<TranscriptionSegment>& segments) {
    long long count = 0;
    for (const auto& segment : segments) count += static_cast<long long>(segment.tokens.size());
    return count;
}

}  // namespace

TranscriptionResult::TranscriptionResult(std::string text, std::vector<TranscriptionSegment> segments,
                                         std::string language, TranscriptionTimings timings,
                                         std::optional<float> seekTime)
    : text_(std::move(text)),
      segments_(std::move(segments)),
      language_(std::move(language)),
      timings_(timings),
      seekTime_(seekTime) {}

std::vector<WordTiming> TranscriptionResult::allWords() const {
    std::vector<WordTiming> words;
    for (const auto& segment : segments()) {
        if (segment.words) words.insert(words.end(), segment.words->begin(), segment.words->end());
    }
    return words;
}

void TranscriptionResult::logSegments() const {
    auto list = segments();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& s = list[i];
        Logging::debug(fmt::format("[Segment {}] [{} --> {}] {}", i, twoDecimals(s.start), twoDecimals(s.end), s.text));
    }
}

void TranscriptionResult::logTimings() const {
    auto timings = this->timings();
    Logging::info(timings.report(tokenCount(segments())));
}

nlohmann::json encodeTranscriptionResult(const TranscriptionResult& result) {
    nlohmann::json json = {{"text", result.text()},
                           {"segments", result.segments()},
                           {"language", result.language()},
                           {"timings", result.timings()}};
    auto seekTime = result.seekTime();
    json["seekTime"] = seekTime ? nlohmann::json(*seekTime) : nlohmann::json(nullptr);
    return json;
}

std::shared_ptr<TranscriptionResult> decodeTranscriptionResult(const nlohmann::json& json) {
    auto text = read<std::string>(json, "text");
    auto segments = read<std::vector<TranscriptionSegment>>(json, "segments");
    auto language = read<std::string>(json, "language");
    auto timings = read<TranscriptionTimings>(json, "timings");
    required(json, "seekTime");
    auto seekTime = readOptional<float>(json, "seekTime");
    return std::make_shared<TranscriptionResult>(std::move(text), std::move(segments), std::move(language), timings,
                                                 seekTime);
}

std::vector<std::optional<TranscriptionResultList>> toOptionalArrays(const std::vector<Outcome<TranscriptionResultList>>& outcomes) {
    std::vector<std::optional<TranscriptionResultList>> lists;
    lists.reserve(outcomes.size());
    for (const auto& outcome : outcomes) {
        lists.push_back(outcome.isSuccess() ? std::optional(outcome.value()) : std::nullopt);
    }
    return lists;
}

void to_json(nlohmann::json& json, const TranscriptionResultStruct& r) {
    json = {{"text", r.text}, {"segments", r.segments}, {"language", r.language}, {"timings", r.timings}};
    if (r.seekTime) json["seekTime"] = *r.seekTime;
}

void from_json(const nlohmann::json& json, TranscriptionResultStruct& result) {
    TranscriptionResultStruct r;
    r.text = read<std::string>(json, "text");
    r.segments = read<std::vector<TranscriptionSegment>>(json, "segments");
    r.language = read<std::string>(json, "language");
    r.timings = read<TranscriptionTimings>(json, "timings");
    r.seekTime = readOptional<float>(json, "seekTime");
    result = std::move(r);
}

}  // namespace susurrant
