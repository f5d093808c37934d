#include "TidewaterAudio/Diarizer/DiarizationDER.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Platform/Unicode/Normalization.hpp"
#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "TidewaterAudio/Diarizer/Hungarian.hpp"
#include "TidewaterAudio/Shared/FloatText.hpp"

namespace tidewater {
namespace {

// Speakers of one list by first appearance, and their frames.
struct SpeakerFrames {
    std::vector<std::string> names;
    std::map<std::string, std::size_t> indexOfName;
    std::vector<std::size_t> segmentSpeaker;
    // Frame-major: frame f, speaker s at f × speakers + s.
    std::vector<bool> active;

    explicit SpeakerFrames(const std::vector<DERSpeakerSegment>& segments) {
        for (const DERSpeakerSegment& segment : segments) {
            const auto [entry, isNew] = indexOfName.try_emplace(platform::unicode::nfc(segment.speaker), names.size());
            if (isNew) names.push_back(segment.speaker);
            segmentSpeaker.push_back(entry->second);
        }
    }

    std::size_t count() const { return names.size(); }
    bool isActive(std::int64_t frame, std::size_t speaker) const { return active[frame * count() + speaker]; }
};

// A frame index clamped into [0, numFrames] before it becomes an integer.
std::int64_t clampedFrame(double index, std::int64_t numFrames) {
    if (!(index > 0)) return 0;
    return index >= static_cast<double>(numFrames) ? numFrames : static_cast<std::int64_t>(index);
}

// The nearest frame index, halves going down.
std::int64_t nearestFrame(double time, double frameStep, std::int64_t numFrames) {
    return clampedFrame(std::ceil(time / frameStep - 0.5), numFrames);
}

void markActivity(SpeakerFrames& speakers, const std::vector<DERSpeakerSegment>& segments, std::int64_t numFrames,
                  double frameStep) {
    speakers.active.assign(static_cast<std::size_t>(numFrames) * speakers.count(), false);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!(segments[i].start < segments[i].end)) continue;
        const std::int64_t first = nearestFrame(segments[i].start, frameStep, numFrames);
        const std::int64_t last = nearestFrame(segments[i].end, frameStep, numFrames);
        for (std::int64_t f = first; f < last; ++f) speakers.active[f * speakers.count() + speakers.segmentSpeaker[i]] = true;
    }
}

void checkInput(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                double frameStep, double collar) {
    if (!(frameStep > 0) || std::isinf(frameStep)) {
        throw DiarizerError::processingFailed("the frame step must be a positive number of seconds, not " +
                                              shortestText(frameStep));
    }
    if (!(collar >= 0) || std::isinf(collar)) {
        throw DiarizerError::processingFailed("the collar must be zero or a positive number of seconds, not " +
                                              shortestText(collar));
    }
    for (const auto* list : {&ref, &hyp}) {
        for (const DERSpeakerSegment& segment : *list) {
            if (std::isinf(segment.start) || std::isinf(segment.end)) {
                throw DiarizerError::processingFailed("segment of \"" + segment.speaker +
                                                      "\" has an infinite time; give start and end in seconds");
            }
        }
    }
}

std::int64_t frameCount(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                        double frameStep) {
    double maxEnd = 0;
    for (const auto* list : {&ref, &hyp}) {
        for (const DERSpeakerSegment& segment : *list) {
            if (segment.end > maxEnd) maxEnd = segment.end;
        }
    }
    const double frames = std::ceil(maxEnd / frameStep) + 1;
    if (frames > static_cast<double>(DiarizationDER::maxFrames)) {
        throw DiarizerError::processingFailed("segments ending at " + shortestText(maxEnd) + " s need " +
                                              shortestText(frames) + " frames of " + shortestText(frameStep) +
                                              " s, more than the " + std::to_string(DiarizationDER::maxFrames) +
                                              " a score allows; use a larger frame step");
    }
    return static_cast<std::int64_t>(frames);
}

std::vector<std::vector<std::int64_t>> overlapCounts(const SpeakerFrames& ref, const SpeakerFrames& hyp,
                                                     std::int64_t numFrames) {
    std::vector<std::vector<std::int64_t>> overlap(ref.count(), std::vector<std::int64_t>(hyp.count(), 0));
    for (std::int64_t f = 0; f < numFrames; ++f) {
        for (std::size_t r = 0; r < ref.count(); ++r) {
            if (!ref.isActive(f, r)) continue;
            for (std::size_t h = 0; h < hyp.count(); ++h) {
                if (hyp.isActive(f, h)) ++overlap[r][h];
            }
        }
    }
    return overlap;
}

// Hypothesis index → reference index, −1 where no shared frame backs it.
std::vector<std::int64_t> mapSpeakers(const std::vector<std::vector<std::int64_t>>& overlap, std::size_t refCount,
                                      std::size_t hypCount) {
    const std::size_t n = std::max(refCount, hypCount);
    std::int64_t maxOverlap = 0;
    for (const auto& row : overlap) {
        for (std::int64_t count : row) maxOverlap = std::max(maxOverlap, count);
    }
    std::vector<std::int64_t> cost(n * n, maxOverlap);
    for (std::size_t h = 0; h < hypCount; ++h) {
        for (std::size_t r = 0; r < refCount; ++r) cost[h * n + r] = maxOverlap - overlap[r][h];
    }
    const std::vector<std::int64_t> assignment = Hungarian::solve(cost, static_cast<std::int64_t>(n));
    std::vector<std::int64_t> mapped(hypCount, -1);
    for (std::size_t h = 0; h < hypCount; ++h) {
        const std::int64_t c = assignment[h];
        if (c >= 0 && static_cast<std::size_t>(c) < refCount && overlap[c][h] > 0) mapped[h] = c;
    }
    return mapped;
}

}  // namespace

DERResult DiarizationDER::compute(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                                  double frameStep, double collar) {
    checkInput(ref, hyp, frameStep, collar);
    SpeakerFrames reference(ref), hypothesis(hyp);
    const std::int64_t numFrames = frameCount(ref, hyp, frameStep);
    if (reference.count() == 0 && hypothesis.count() == 0) return {};
    markActivity(reference, ref, numFrames, frameStep);
    markActivity(hypothesis, hyp, numFrames, frameStep);
    const auto overlap = overlapCounts(reference, hypothesis, numFrames);
    const std::vector<std::int64_t> mapped = mapSpeakers(overlap, reference.count(), hypothesis.count());
    const std::vector<bool> scored = collarMask(ref, numFrames, frameStep, collar);

    std::int64_t miss = 0, falseAlarm = 0, confusion = 0, totalRef = 0;
    for (std::int64_t f = 0; f < numFrames; ++f) {
        if (!scored[f]) continue;
        std::int64_t r = 0, h = 0, correct = 0;
        for (std::size_t s = 0; s < reference.count(); ++s) r += reference.isActive(f, s) ? 1 : 0;
        for (std::size_t s = 0; s < hypothesis.count(); ++s) {
            if (!hypothesis.isActive(f, s)) continue;
            ++h;
            if (mapped[s] >= 0 && reference.isActive(f, static_cast<std::size_t>(mapped[s]))) ++correct;
        }
        miss += std::max<std::int64_t>(r - h, 0);
        falseAlarm += std::max<std::int64_t>(h - r, 0);
        confusion += std::min(r, h) - correct;
        totalRef += r;
    }

    DERResult result;
    result.confusion = static_cast<double>(confusion) * frameStep;
    result.falseAlarm = static_cast<double>(falseAlarm) * frameStep;
    result.miss = static_cast<double>(miss) * frameStep;
    result.totalRefSpeech = static_cast<double>(totalRef) * frameStep;
    result.der = result.totalRefSpeech > 0
                     ? (result.confusion + (result.falseAlarm + result.miss)) / result.totalRefSpeech
                     : 0.0;
    for (std::size_t h = 0; h < hypothesis.count(); ++h) {
        if (mapped[h] >= 0) result.mapping[hypothesis.names[h]] = reference.names[mapped[h]];
    }
    return result;
}

std::vector<bool> DiarizationDER::collarMask(const std::vector<DERSpeakerSegment>& ref, std::int64_t numFrames,
                                             double frameStep, double collar) {
    std::vector<bool> scored(static_cast<std::size_t>(numFrames), true);
    if (collar <= 0) return scored;
    for (const DERSpeakerSegment& segment : ref) {
        if (!(segment.start < segment.end)) continue;
        for (double boundary : {segment.start, segment.end}) {
            const std::int64_t from = clampedFrame(std::floor((boundary - collar / 2) / frameStep), numFrames);
            const std::int64_t to = clampedFrame(std::ceil((boundary + collar / 2) / frameStep), numFrames);
            for (std::int64_t f = from; f < to; ++f) scored[f] = false;
        }
    }
    return scored;
}

}  // namespace tidewater
