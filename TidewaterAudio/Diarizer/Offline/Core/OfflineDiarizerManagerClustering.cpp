#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerManager.hpp"
#include "TidewaterAudio/Diarizer/Offline/Utils/OfflineReconstruction.hpp"

namespace tidewater {
namespace {

using Vectors = OfflineDiarizerManager::Vectors;

// Every exponent bit set means NaN or infinity.
bool isFinite(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7F800000u) != 0x7F800000u;
}

std::vector<double> normalised(std::vector<double> vector) {
    double squared = 0;
    for (const double v : vector) squared += v * v;
    if (squared > 0) {
        const double scale = 1 / std::sqrt(squared);
        for (double& v : vector) v *= scale;
    }
    return vector;
}

double similarity(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double dot = 0;
    for (std::size_t k = 0; k < a.size(); ++k) dot += a[k] * b[k];
    return dot;
}

bool allFinite(const TimedEmbedding& embedding) {
    for (const float v : embedding.embedding256) {
        if (!std::isfinite(v)) return false;
    }
    for (const double v : embedding.rho128) {
        if (!std::isfinite(v)) return false;
    }
    return std::isfinite(embedding.startTime) && std::isfinite(embedding.endTime);
}

}  // namespace

std::vector<std::size_t> OfflineDiarizerManager::selectTrainingEmbeddings(
    const std::vector<TimedEmbedding>& timedEmbeddings) {
    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const auto& values = timedEmbeddings[i].embedding256;
        if (std::all_of(values.begin(), values.end(), isFinite)) selected.push_back(i);
    }
    if (selected.empty()) {
        for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) selected.push_back(i);
    }
    return selected;
}

Vectors OfflineDiarizerManager::computeCentroids(const Vectors& trainingEmbeddings, const VBxOutput& vbxOutput,
                                                 const std::vector<std::int64_t>& initialClusters) {
    if (trainingEmbeddings.empty()) return {};
    const std::size_t D = trainingEmbeddings.front().size();
    if (vbxOutput.wasAdjusted && !vbxOutput.centroids.empty()) return vbxOutput.centroids;
    if (!vbxOutput.gamma.empty() && !vbxOutput.pi.empty()) {
        Vectors centroids;
        for (std::size_t k = 0; k < vbxOutput.pi.size(); ++k) {
            if (!(vbxOutput.pi[k] > 1e-7)) continue;
            std::vector<double> sum(D, 0.0);
            double total = 0;
            const std::size_t rows = std::min(trainingEmbeddings.size(), vbxOutput.gamma.size());
            for (std::size_t t = 0; t < rows; ++t) {
                const double w = vbxOutput.gamma[t][k];
                if (!(w > 0)) continue;
                for (std::size_t d = 0; d < D; ++d) sum[d] += w * trainingEmbeddings[t][d];
                total += w;
            }
            if (total > 0) {
                for (double& v : sum) v /= total;
            }
            centroids.push_back(std::move(sum));
        }
        if (!centroids.empty()) return centroids;
    }
    return computeCentroidsFromClusters(trainingEmbeddings, initialClusters);
}

Vectors OfflineDiarizerManager::computeCentroidsFromClusters(const Vectors& embeddings,
                                                             const std::vector<std::int64_t>& clusters) {
    if (embeddings.empty() || clusters.size() != embeddings.size()) return {};
    std::map<std::int64_t, std::pair<std::vector<double>, double>> sums;
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        auto& [sum, count] = sums.try_emplace(clusters[i], std::vector<double>(embeddings[i].size(), 0.0), 0.0)
                                 .first->second;
        for (std::size_t d = 0; d < sum.size(); ++d) sum[d] += embeddings[i][d];
        count += 1;
    }
    Vectors centroids;
    for (auto& [label, entry] : sums) {
        for (double& v : entry.first) v /= entry.second;
        centroids.push_back(std::move(entry.first));
    }
    return centroids;
}

Vectors OfflineDiarizerManager::computeFallbackCentroids(const Vectors& embeddings) {
    if (embeddings.empty()) return {};
    std::vector<double> sum(embeddings.front().size(), 0.0);
    for (const auto& embedding : embeddings) {
        for (std::size_t d = 0; d < sum.size(); ++d) sum[d] += embedding[d];
    }
    const double scale = 1.0 / double(embeddings.size());
    for (double& v : sum) v *= scale;
    return {sum};
}

std::vector<std::int64_t> OfflineDiarizerManager::assignEmbeddings(const Vectors& embeddingFeatures,
                                                                   const Vectors& centroids) {
    if (embeddingFeatures.empty()) return {};
    if (centroids.empty()) return std::vector<std::int64_t>(embeddingFeatures.size(), 0);
    Vectors unitCentroids;
    for (const auto& centroid : centroids) unitCentroids.push_back(normalised(centroid));
    std::vector<std::int64_t> assignments;
    for (const auto& feature : embeddingFeatures) {
        const std::vector<double> unit = normalised(feature);
        double best = -std::numeric_limits<double>::infinity();
        std::int64_t winner = 0;
        for (std::size_t c = 0; c < unitCentroids.size(); ++c) {
            const double score = similarity(unit, unitCentroids[c]);
            if (score > best) {
                best = score;
                winner = static_cast<std::int64_t>(c);
            }
        }
        assignments.push_back(winner);
    }
    return assignments;
}

std::vector<std::vector<std::int64_t>> OfflineDiarizerManager::buildChunkAssignments(
    const SegmentationOutput& segmentation, const std::vector<TimedEmbedding>& timedEmbeddings,
    const std::vector<std::int64_t>& assignments, std::int64_t clusterCount) {
    std::vector<std::vector<std::int64_t>> table(
        static_cast<std::size_t>(std::max<std::int64_t>(segmentation.numChunks, 0)),
        std::vector<std::int64_t>(static_cast<std::size_t>(std::max<std::int64_t>(segmentation.numSpeakers, 0)), -2));
    const std::size_t count = std::min(timedEmbeddings.size(), assignments.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t c = timedEmbeddings[i].chunkIndex;
        const std::int64_t s = timedEmbeddings[i].speakerIndex;
        const std::int64_t a = assignments[i];
        if (c < 0 || c >= static_cast<std::int64_t>(table.size())) continue;
        auto& row = table[static_cast<std::size_t>(c)];
        if (s < 0 || s >= static_cast<std::int64_t>(row.size()) || a < 0 || a >= clusterCount) continue;
        row[static_cast<std::size_t>(s)] = a;
    }
    return table;
}

std::vector<ChunkEmbedding> OfflineDiarizerManager::buildPublicChunkEmbeddings(
    const std::vector<TimedEmbedding>& timedEmbeddings, const std::vector<std::int64_t>& assignments,
    const AppLogger& logger) {
    if (timedEmbeddings.size() != assignments.size()) {
        logger.warning("buildPublicChunkEmbeddings: timedEmbeddings.count (" + std::to_string(timedEmbeddings.size()) +
                       ") != assignments.count (" + std::to_string(assignments.size()) +
                       "); chunkEmbeddings will be empty");
        return {};
    }
    std::vector<ChunkEmbedding> chunks;
    for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const TimedEmbedding& e = timedEmbeddings[i];
        chunks.push_back({OfflineReconstruction::speakerId(assignments[i]), e.chunkIndex, e.speakerIndex, e.startTime,
                          e.endTime, e.embedding256, e.rho128});
    }
    return chunks;
}

void OfflineDiarizerManager::exportEmbeddings(const std::vector<TimedEmbedding>& embeddings,
                                              const std::vector<std::int64_t>& assignments,
                                              const std::string& path) const {
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        const TimedEmbedding& e = embeddings[i];
        // JSON has no NaN or infinity; writing null would pass a damaged record off as data.
        if (!allFinite(e)) {
            throw OfflineDiarizationError::exportFailed("embedding " + std::to_string(i) +
                                                        " holds a value that is not a finite number");
        }
        nlohmann::ordered_json record;
        record["chunkIndex"] = e.chunkIndex;
        record["speakerIndex"] = e.speakerIndex;
        record["startFrame"] = e.startFrame;
        record["endFrame"] = e.endFrame;
        record["startTime"] = e.startTime;
        record["endTime"] = e.endTime;
        record["embedding256"] = e.embedding256;
        record["rho128"] = e.rho128;
        record["cluster"] = i < assignments.size() ? assignments[i] : -1;
        records.push_back(std::move(record));
    }
    const std::string text = records.dump();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) throw OfflineDiarizationError::exportFailed("could not write the embeddings to " + path);
    logger_.info("Exported " + std::to_string(embeddings.size()) + " embeddings to " + path);
}

}  // namespace tidewater
