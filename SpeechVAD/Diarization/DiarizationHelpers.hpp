#pragma once

#include <cstdint>
#include <vector>

#include "AudioCommon/Protocols/SpeechRecords.hpp"

namespace speechvad::DiarizationHelpers {

using audiocommon::DiarizedSegment;

// One speaker as seen in one analysis window.
struct ClusterItem {
    std::int64_t windowIndex = 0;     // items of one window never share a cluster
    std::int64_t localSpeakerId = 0;  // for the caller; the clustering does not read it
    std::vector<float> embedding;
};

struct ClusteringResult {
    std::vector<std::int64_t> clusterAssignment;  // one label per item, in item order
    std::vector<std::vector<float>> centroids;    // indexed by label
};

// Joins segments of one speaker whose gap is below `minSilence`; the
// result is sorted by start. A joined segment ends where the later of the
// two ends, so a segment inside another never shortens it.
std::vector<DiarizedSegment> mergeSegments(std::vector<DiarizedSegment> segments, float minSilence);

// Speakers renumbered 0, 1, 2, … in ascending order of their ids; order and times kept.
std::vector<DiarizedSegment> compactSpeakerIds(std::vector<DiarizedSegment> segments);

// Agglomerative clustering by cosine distance of the centroids, closest
// pair first, while the distance is below `threshold`; two clusters that
// cover one window are never joined. Throws AudioModelError
// (invalidConfiguration) when the embeddings differ in length.
ClusteringResult constrainedAgglomerativeClustering(const std::vector<ClusterItem>& items, float threshold);

}  // namespace speechvad::DiarizationHelpers
