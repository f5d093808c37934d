#include "QuillaryCore/Transcription/NoSpeechDetector.hpp"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/Unicode/Characters.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"

namespace quillary::NoSpeechDetector {
namespace {

constexpr double kMaxMeanNoSpeechProb = 0.6;
constexpr double kMinDurationForRate = 60;
constexpr double kMinWordsPerMinute = 3;
constexpr size_t kMinWordsForLoopCheck = 30;
constexpr double kMinUniqueWordRatio = 0.2;

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (const std::string& character : platform::unicode::graphemeClusters(text)) {
        if (platform::unicode::isWhitespace(character)) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::optional<double> meanNoSpeechProb(const std::vector<TranscriptionSegment>& segments) {
    double sum = 0;
    size_t count = 0;
    for (const auto& segment : segments) {
        if (!segment.noSpeechProb) continue;
        sum += *segment.noSpeechProb;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

std::string wholeSeconds(double seconds) {
    if (std::isfinite(seconds) && std::fabs(seconds) < 9.2e18) return std::to_string(static_cast<long long>(seconds));
    return fmt::format("{}", seconds);
}

NoSpeechVerdict noSpeech(std::string reason) { return NoSpeechVerdict{true, std::move(reason)}; }

}  // namespace

NoSpeechVerdict classify(const TranscriptionResult& result, std::optional<double> durationSec) {
    const std::vector<std::string> all = words(result.text);
    const size_t count = all.size();
    if (count == 0) {
        Log::info("NoSpeech", "NoSpeechDetector: empty text \u2192 no-speech");
        return noSpeech("No speech detected \u2014 transcript is empty");
    }
    if (auto mean = meanNoSpeechProb(result.segments); mean && *mean > kMaxMeanNoSpeechProb) {
        const std::string shown = fmt::format("{:.2f}", *mean);
        Log::info("NoSpeech", "NoSpeechDetector: high noSpeechProb \u2192 no-speech", {{"meanProb", shown}});
        return noSpeech("No speech detected \u2014 likely music/instrumental (noSpeechProb " + shown + ")");
    }
    if (durationSec && *durationSec >= kMinDurationForRate) {
        const double rate = static_cast<double>(count) / (*durationSec / 60.0);
        if (rate < kMinWordsPerMinute) {
            const std::string shown = fmt::format("{:.1f}", rate);
            Log::info("NoSpeech", "NoSpeechDetector: low WPM \u2192 no-speech",
                      {{"wpm", shown}, {"durationSec", wholeSeconds(*durationSec)}});
            return noSpeech("No speech detected \u2014 very low word rate (" + shown + " wpm)");
        }
    }
    if (count >= kMinWordsForLoopCheck) {
        std::unordered_set<std::string> distinct;
        for (const auto& word : all) distinct.insert(platform::unicode::lowercased(word));
        const double ratio = static_cast<double>(distinct.size()) / static_cast<double>(count);
        if (ratio < kMinUniqueWordRatio) {
            const std::string shown = fmt::format("{:.2f}", ratio);
            Log::info("NoSpeech", "NoSpeechDetector: low unique-word ratio \u2192 no-speech",
                      {{"ratio", shown}, {"words", std::to_string(count)}});
            return noSpeech("No speech detected \u2014 Whisper looping (unique-word ratio " + shown + ")");
        }
    }
    Log::debug("NoSpeech", "NoSpeechDetector: speech detected \u2014 no signal fired", {{"words", std::to_string(count)}});
    return NoSpeechVerdict{false, std::nullopt};
}

}  // namespace quillary::NoSpeechDetector
