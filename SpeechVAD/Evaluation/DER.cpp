#include "SpeechVAD/Evaluation/DER.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace speechvad {
namespace {

using audiocommon::DiarizedSegment;
using Segments = std::vector<DiarizedSegment>;
using FrameSpeakers = std::vector<std::vector<std::int64_t>>;

std::int64_t frameCount(const Segments& reference, const Segments& hypothesis, float resolution) {
    float maxEnd = 0;
    for (const Segments* list : {&reference, &hypothesis})
        for (const DiarizedSegment& s : *list) maxEnd = std::max(maxEnd, s.endTime);
    return static_cast<std::int64_t>(std::ceil(maxEnd / resolution));
}

FrameSpeakers buildFrameSpeakers(const Segments& segments, std::int64_t frames, float resolution) {
    FrameSpeakers speakers(static_cast<std::size_t>(std::max<std::int64_t>(frames, 0)));
    for (const DiarizedSegment& s : segments) {
        const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(s.startTime / resolution));
        const auto last = std::min<std::int64_t>(frames, static_cast<std::int64_t>(s.endTime / resolution));
        for (std::int64_t f = first; f < last; ++f) {
            auto& here = speakers[static_cast<std::size_t>(f)];
            if (std::find(here.begin(), here.end(), s.speakerId) == here.end()) here.push_back(s.speakerId);
        }
    }
    return speakers;
}

std::vector<bool> collarMask(const Segments& reference, std::int64_t frames, float collar, float resolution) {
    std::vector<bool> excluded(static_cast<std::size_t>(frames), false);
    if (collar <= 0) return excluded;
    const auto c = static_cast<std::int64_t>(collar / resolution);
    auto exclude = [&](std::int64_t around) {
        for (std::int64_t f = std::max<std::int64_t>(0, around - c); f < std::min(around + c, frames); ++f)
            excluded[static_cast<std::size_t>(f)] = true;
    };
    for (const DiarizedSegment& s : reference) {
        exclude(static_cast<std::int64_t>(s.startTime / resolution));
        exclude(static_cast<std::int64_t>(s.endTime / resolution));
    }
    return excluded;
}

void scoreFrame(const std::vector<std::int64_t>& r, const std::vector<std::int64_t>& h, float resolution,
                DERResult& result) {
    const auto refCount = static_cast<float>(r.size()), hypCount = static_cast<float>(h.size());
    if (r.empty()) {
        if (!h.empty()) result.falseAlarm += resolution * hypCount;
        return;
    }
    result.totalSpeech += resolution * refCount;
    if (h.empty()) {
        result.missedSpeech += resolution * refCount;
        return;
    }
    const auto matched = std::count_if(r.begin(), r.end(), [&](std::int64_t id) {
        return std::find(h.begin(), h.end(), id) != h.end();
    });
    const auto a = static_cast<std::int64_t>(r.size()) - matched, b = static_cast<std::int64_t>(h.size()) - matched;
    const auto confused = std::min(a, b);
    result.confusion += resolution * static_cast<float>(confused);
    result.missedSpeech += resolution * static_cast<float>(a - confused);
    result.falseAlarm += resolution * static_cast<float>(b - confused);
}

std::vector<std::int64_t> distinctSpeakers(const Segments& segments) {
    std::set<std::int64_t> ids;
    for (const DiarizedSegment& s : segments) ids.insert(s.speakerId);
    return {ids.begin(), ids.end()};
}

Segments mapped(const Segments& hypothesis, const std::map<std::int64_t, std::int64_t>& mapping) {
    Segments result = hypothesis;
    for (DiarizedSegment& s : result) {
        auto found = mapping.find(s.speakerId);
        s.speakerId = found != mapping.end() ? found->second : s.speakerId + 1000;
    }
    return result;
}

DERResult bruteForceOptimalMapping(const Segments& reference, const Segments& hypothesis,
                                   const std::vector<std::int64_t>& refSpeakers,
                                   const std::vector<std::int64_t>& hypSpeakers, float collar, float resolution) {
    std::optional<DERResult> best;
    for (const std::vector<int>& permutation : generatePermutations(static_cast<int>(hypSpeakers.size()))) {
        std::map<std::int64_t, std::int64_t> mapping;
        for (std::size_t i = 0; i < hypSpeakers.size(); ++i) {
            const auto target = static_cast<std::size_t>(permutation[i]);
            mapping[hypSpeakers[i]] = target < refSpeakers.size() ? refSpeakers[target] : 1000 + static_cast<std::int64_t>(i);
        }
        DERResult result = computeDER(reference, mapped(hypothesis, mapping), collar, resolution);
        if (!best || result.der() < best->der()) best = result;
    }
    return *best;
}

DERResult greedyOptimalMapping(const Segments& reference, const Segments& hypothesis,
                               const std::vector<std::int64_t>& refSpeakers,
                               const std::vector<std::int64_t>& hypSpeakers, float collar, float resolution) {
    const std::int64_t frames = frameCount(reference, hypothesis, resolution);
    const FrameSpeakers ref = buildFrameSpeakers(reference, frames, resolution);
    const FrameSpeakers hyp = buildFrameSpeakers(hypothesis, frames, resolution);
    std::vector<std::vector<std::int64_t>> shared(refSpeakers.size(), std::vector<std::int64_t>(hypSpeakers.size(), 0));
    for (std::size_t f = 0; f < ref.size(); ++f)
        for (std::size_t j = 0; j < refSpeakers.size(); ++j)
            for (std::size_t i = 0; i < hypSpeakers.size(); ++i)
                if (std::count(ref[f].begin(), ref[f].end(), refSpeakers[j]) &&
                    std::count(hyp[f].begin(), hyp[f].end(), hypSpeakers[i]))
                    ++shared[j][i];
    std::map<std::int64_t, std::int64_t> mapping;
    std::vector<bool> refUsed(refSpeakers.size()), hypUsed(hypSpeakers.size());
    for (std::size_t round = 0; round < std::min(refSpeakers.size(), hypSpeakers.size()); ++round) {
        std::int64_t bestCount = -1;
        std::size_t bestRef = 0, bestHyp = 0;
        for (std::size_t j = 0; j < refSpeakers.size(); ++j)
            for (std::size_t i = 0; i < hypSpeakers.size(); ++i)
                if (!refUsed[j] && !hypUsed[i] && shared[j][i] > bestCount) {
                    bestCount = shared[j][i];
                    bestRef = j;
                    bestHyp = i;
                }
        mapping[hypSpeakers[bestHyp]] = refSpeakers[bestRef];
        refUsed[bestRef] = hypUsed[bestHyp] = true;
    }
    return computeDER(reference, mapped(hypothesis, mapping), collar, resolution);
}

void permute(int count, std::vector<int>& current, std::vector<bool>& taken, std::vector<std::vector<int>>& out) {
    if (static_cast<int>(current.size()) == count) {
        out.push_back(current);
        return;
    }
    for (int p = 0; p < count; ++p) {
        if (taken[static_cast<std::size_t>(p)]) continue;
        taken[static_cast<std::size_t>(p)] = true;
        current.push_back(p);
        permute(count, current, taken, out);
        current.pop_back();
        taken[static_cast<std::size_t>(p)] = false;
    }
}

}  // namespace

float DERResult::der() const { return totalSpeech > 0 ? (falseAlarm + missedSpeech + confusion) / totalSpeech : 0; }

float DERResult::derPercent() const { return totalSpeech > 0 ? der() * 100 : 0; }

DERResult computeDER(const Segments& reference, const Segments& hypothesis, float collar, float resolution) {
    DERResult result;
    if (reference.empty()) {
        for (const DiarizedSegment& s : hypothesis) result.falseAlarm += s.endTime - s.startTime;
        return result;
    }
    const std::int64_t frames = frameCount(reference, hypothesis, resolution);
    if (frames < 1) return result;
    const std::vector<bool> excluded = collarMask(reference, frames, collar, resolution);
    const FrameSpeakers ref = buildFrameSpeakers(reference, frames, resolution);
    const FrameSpeakers hyp = buildFrameSpeakers(hypothesis, frames, resolution);
    for (std::size_t f = 0; f < ref.size(); ++f)
        if (!excluded[f]) scoreFrame(ref[f], hyp[f], resolution, result);
    return result;
}

DERResult computeDERWithOptimalMapping(const Segments& reference, const Segments& hypothesis, float collar,
                                       float resolution) {
    const std::vector<std::int64_t> refSpeakers = distinctSpeakers(reference);
    const std::vector<std::int64_t> hypSpeakers = distinctSpeakers(hypothesis);
    if (refSpeakers.empty() || hypSpeakers.empty()) return computeDER(reference, hypothesis, collar, resolution);
    if (hypSpeakers.size() > 8)
        return greedyOptimalMapping(reference, hypothesis, refSpeakers, hypSpeakers, collar, resolution);
    return bruteForceOptimalMapping(reference, hypothesis, refSpeakers, hypSpeakers, collar, resolution);
}

std::vector<std::vector<int>> generatePermutations(int count) {
    std::vector<std::vector<int>> out;
    std::vector<int> current;
    std::vector<bool> taken(static_cast<std::size_t>(std::max(count, 0)), false);
    permute(count, current, taken, out);
    return out;
}

}  // namespace speechvad
