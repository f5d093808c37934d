#include "SpeechVAD/Diarization/DiarizationHelpers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "AudioCommon/Errors/AudioModelError.hpp"

namespace speechvad::DiarizationHelpers {
namespace {

void sortByStart(std::vector<DiarizedSegment>& segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const DiarizedSegment& a, const DiarizedSegment& b) { return a.startTime < b.startTime; });
}

float cosineDistance(const std::vector<float>& x, const std::vector<float>& y) {
    const std::size_t length = std::min(x.size(), y.size());
    float dot = 0, na = 0, nb = 0;
    for (std::size_t k = 0; k < length; ++k) {
        dot += x[k] * y[k];
        na += x[k] * x[k];
        nb += y[k] * y[k];
    }
    const float p = std::sqrt(na) * std::sqrt(nb);
    return length > 0 && p > 1e-10f ? 1 - dot / p : 2.0f;
}

struct Cluster {
    std::vector<float> centroid;
    std::vector<std::size_t> members;
    std::set<std::int64_t> windows;
};

bool shareWindow(const Cluster& a, const Cluster& b) {
    return std::any_of(a.windows.begin(), a.windows.end(), [&](std::int64_t w) { return b.windows.count(w) > 0; });
}

void absorb(Cluster& into, Cluster& from) {
    const auto sizeA = static_cast<float>(into.members.size()), sizeB = static_cast<float>(from.members.size());
    for (std::size_t k = 0; k < into.centroid.size(); ++k)
        into.centroid[k] = (into.centroid[k] * sizeA + from.centroid[k] * sizeB) / (sizeA + sizeB);
    into.members.insert(into.members.end(), from.members.begin(), from.members.end());
    into.windows.insert(from.windows.begin(), from.windows.end());
}

void checkLengths(const std::vector<ClusterItem>& items) {
    for (const ClusterItem& item : items)
        if (item.embedding.size() != items.front().embedding.size())
            throw audiocommon::AudioModelError::invalidConfiguration(
                "DiarizationHelpers", "speaker embeddings of different lengths cannot be clustered together");
}

}  // namespace

std::vector<DiarizedSegment> mergeSegments(std::vector<DiarizedSegment> segments, float minSilence) {
    std::map<std::int64_t, std::vector<DiarizedSegment>> bySpeaker;
    for (const DiarizedSegment& segment : segments) bySpeaker[segment.speakerId].push_back(segment);
    std::vector<DiarizedSegment> merged;
    for (auto& [speaker, list] : bySpeaker) {
        sortByStart(list);
        DiarizedSegment current = list.front();
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (list[i].startTime - current.endTime < minSilence) {
                current.endTime = std::max(current.endTime, list[i].endTime);
            } else {
                merged.push_back(current);
                current = list[i];
            }
        }
        merged.push_back(current);
    }
    sortByStart(merged);
    return merged;
}

std::vector<DiarizedSegment> compactSpeakerIds(std::vector<DiarizedSegment> segments) {
    std::set<std::int64_t> ids;
    for (const DiarizedSegment& segment : segments) ids.insert(segment.speakerId);
    std::map<std::int64_t, std::int64_t> label;
    for (std::int64_t id : ids) label.emplace(id, static_cast<std::int64_t>(label.size()));
    for (DiarizedSegment& segment : segments) segment.speakerId = label.at(segment.speakerId);
    return segments;
}

ClusteringResult constrainedAgglomerativeClustering(const std::vector<ClusterItem>& items, float threshold) {
    if (items.empty()) return {};
    checkLengths(items);
    std::vector<Cluster> clusters;
    std::vector<std::size_t> assignment;
    for (std::size_t i = 0; i < items.size(); ++i) {
        clusters.push_back({items[i].embedding, {i}, {items[i].windowIndex}});
        assignment.push_back(i);
    }
    std::vector<std::size_t> active(items.size());
    for (std::size_t i = 0; i < active.size(); ++i) active[i] = i;
    while (active.size() > 1) {
        float best = std::numeric_limits<float>::max();
        std::size_t bestA = 0, bestB = 0;
        bool found = false;
        for (std::size_t a = 0; a < active.size(); ++a)
            for (std::size_t b = a + 1; b < active.size(); ++b) {
                if (shareWindow(clusters[active[a]], clusters[active[b]])) continue;
                const float distance = cosineDistance(clusters[active[a]].centroid, clusters[active[b]].centroid);
                if (distance < best) {
                    best = distance;
                    bestA = a;
                    bestB = b;
                    found = true;
                }
            }
        if (!found || !(best < threshold)) break;
        const std::size_t into = active[bestA], from = active[bestB];
        for (std::size_t member : clusters[from].members) assignment[member] = into;
        absorb(clusters[into], clusters[from]);
        active.erase(active.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    ClusteringResult result;
    std::map<std::size_t, std::int64_t> label;
    for (std::size_t cluster : active) {
        label.emplace(cluster, static_cast<std::int64_t>(label.size()));
        result.centroids.push_back(clusters[cluster].centroid);
    }
    for (std::size_t owner : assignment) result.clusterAssignment.push_back(label.at(owner));
    return result;
}

}  // namespace speechvad::DiarizationHelpers
