#pragma once

#include <memory>
#include <stop_token>
#include <vector>

#include "Platform/CoreML/MLModel.hpp"
#include "TidewaterAudio/Diarizer/Core/ANEMemoryOptimizer.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"

namespace tidewater {

// Projects 256-value speaker embeddings into the 128-value PLDA space with
// the PldaRho model, and carries the PLDA variances psi that VBx uses.
class PLDATransform {
public:
    static constexpr std::size_t embeddingDimension = 256;
    static constexpr std::size_t rhoDimension = 128;
    static constexpr std::size_t maxBatchSize = 32;

    PLDATransform(std::shared_ptr<platform::coreml::MLModel> pldaRhoModel, std::vector<double> psi);

    const std::vector<double>& phiParameters() const { return psi_; }

    // One row of 128 values per embedding, in order, in model calls of at
    // most 32. Throws OfflineDiarizationError for a wrong length, model
    // errors unchanged, CancelledError when `stop` is requested.
    std::vector<std::vector<double>> transform(const std::vector<std::vector<float>>& embeddings,
                                               std::stop_token stop = {}) const;
    std::vector<double> transform(const std::vector<float>& embedding, std::stop_token stop = {}) const;

    // Cosine of two feature rows; 0 unless both have 128 values.
    static double score(const std::vector<double>& a, const std::vector<double>& b);

private:
    std::vector<std::vector<double>> transformBatch(const std::vector<std::vector<float>>& embeddings,
                                                    std::size_t begin, std::size_t end) const;
    void performWarmup() const;

    std::shared_ptr<platform::coreml::MLModel> pldaRhoModel_;
    std::vector<double> psi_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    AppLogger logger_{"OfflinePLDA"};
};

}  // namespace tidewater
