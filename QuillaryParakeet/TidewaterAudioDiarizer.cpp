#include "QuillaryParakeet/TidewaterAudioDiarizer.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "QuillaryCore/Diagnostics/Log.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"

namespace quillary::parakeet {
namespace {

constexpr const char* kComponent = "Diarize";

// The number a label asks for: "S<n>" or "<n>" with n ≥ 1 asks for n − 1.
std::optional<int> preferredSpeaker(std::string label) {
    if (label.starts_with('S')) label.erase(0, 1);
    if (label.starts_with('+')) label.erase(0, 1);
    long long number = 0;
    const char* end = label.data() + label.size();
    const auto [stopped, error] = std::from_chars(label.data(), end, number);
    if (label.empty() || error != std::errc() || stopped != end) return std::nullopt;
    if (number < 1 || number - 1 > INT_MAX) return std::nullopt;
    return static_cast<int>(number - 1);
}

// Label → speaker: first the labels whose number is still free, in order of
// appearance; then the others, each on the lowest free number.
std::map<std::string, int> speakerNumbers(const std::vector<tidewater::TimedSpeakerSegment>& segments) {
    std::map<std::string, int> numbers;
    std::set<int> taken;
    std::vector<std::string> unplaced;
    for (const auto& segment : segments) {
        if (numbers.contains(segment.speakerId)) continue;
        const std::optional<int> wanted = preferredSpeaker(segment.speakerId);
        if (wanted && taken.insert(*wanted).second) {
            numbers[segment.speakerId] = *wanted;
        } else if (std::find(unplaced.begin(), unplaced.end(), segment.speakerId) == unplaced.end()) {
            unplaced.push_back(segment.speakerId);
        }
    }
    int next = 0;
    for (const std::string& label : unplaced) {
        while (taken.contains(next)) ++next;
        taken.insert(next);
        numbers[label] = next;
    }
    return numbers;
}

}  // namespace

std::vector<SpeakerSegment> TidewaterAudioDiarizer::diarize(const std::filesystem::path& audioURL,
                                                            const Progress& progress, std::stop_token stop) {
    Log::info(kComponent, "Diarization started", {{"file", audioURL.filename().string()}});
    tidewater::OfflineDiarizerManager manager(tidewater::OfflineDiarizerConfig::defaultConfig());
    tidewater::OfflineDiarizerManager::ProgressCallback report;
    if (progress) {
        report = [&progress](std::int64_t done, std::int64_t total) { progress(progressFraction(done, total)); };
    }
    const tidewater::DiarizationResult result = manager.process(audioURL, report, stop);
    std::vector<SpeakerSegment> segments = map(result.segments);
    Log::info(kComponent, "Diarization finished", {{"segments", std::to_string(segments.size())}});
    return segments;
}

std::vector<SpeakerSegment> TidewaterAudioDiarizer::map(const std::vector<tidewater::TimedSpeakerSegment>& segments) {
    const std::map<std::string, int> numbers = speakerNumbers(segments);
    std::vector<SpeakerSegment> mapped;
    mapped.reserve(segments.size());
    for (const auto& segment : segments) {
        mapped.push_back({numbers.at(segment.speakerId), static_cast<double>(segment.startTimeSeconds),
                          static_cast<double>(segment.endTimeSeconds)});
    }
    return mapped;
}

double TidewaterAudioDiarizer::progressFraction(std::int64_t done, std::int64_t total) {
    return static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
}

}  // namespace quillary::parakeet
