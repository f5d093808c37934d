#include "TidewaterAudio/Diarizer/Offline/Extraction/PLDATransform.hpp"

#include <cmath>
#include <cstring>

#include "Platform/Concurrency/Cancellation.hpp"
#include "Platform/Errors/ErrorText.hpp"
#include "TidewaterAudio/Diarizer/Core/ZeroCopyDiarizerFeatureProvider.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/ArrayElements.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"

namespace tidewater {

using platform::coreml::MLFeatureValue;
using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;

PLDATransform::PLDATransform(std::shared_ptr<platform::coreml::MLModel> pldaRhoModel, std::vector<double> psi)
    : pldaRhoModel_(std::move(pldaRhoModel)),
      psi_(std::move(psi)),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

std::vector<std::vector<double>> PLDATransform::transform(const std::vector<std::vector<float>>& embeddings,
                                                          std::stop_token stop) const {
    if (embeddings.empty()) return {};
    for (const auto& embedding : embeddings) {
        if (embedding.size() != embeddingDimension) {
            throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension) +
                                                                "-dim embeddings, got " +
                                                                std::to_string(embedding.size()));
        }
    }
    try {
        performWarmup();
    } catch (...) {
        logger_.debug("PLDA warmup skipped due to error: " + platform::errorText(std::current_exception()));
    }
    std::vector<std::vector<double>> rows;
    rows.reserve(embeddings.size());
    for (std::size_t begin = 0; begin < embeddings.size(); begin += maxBatchSize) {
        platform::concurrency::throwIfStopped(stop);
        const std::size_t end = std::min(embeddings.size(), begin + maxBatchSize);
        for (auto& row : transformBatch(embeddings, begin, end)) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<double> PLDATransform::transform(const std::vector<float>& embedding, std::stop_token stop) const {
    if (embedding.size() != embeddingDimension) {
        throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension) +
                                                            "-dim embedding, got " + std::to_string(embedding.size()));
    }
    auto rows = transform(std::vector<std::vector<float>>{embedding}, stop);
    return rows.empty() ? std::vector<double>{} : std::move(rows.front());
}

double PLDATransform::score(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != rhoDimension || b.size() != a.size()) return 0;
    double dot = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    const double denominator = std::sqrt(aa) * std::sqrt(bb);
    return denominator > 0 ? dot / denominator : 0;
}

std::vector<std::vector<double>> PLDATransform::transformBatch(const std::vector<std::vector<float>>& embeddings,
                                                               std::size_t begin, std::size_t end) const {
    const std::size_t n = end - begin;
    if (n == 0) return {};
    if (n > maxBatchSize) {
        throw OfflineDiarizationError::invalidBatchSize("PldaRho batch size must be <= " +
                                                        std::to_string(maxBatchSize) + ", got " + std::to_string(n));
    }
    MLMultiArray input = memoryOptimizer_->createAlignedArray(
        {static_cast<std::int64_t>(n), static_cast<std::int64_t>(embeddingDimension)}, MLMultiArrayDataType::float32);
    auto* data = static_cast<float*>(input.dataPointer());
    const std::int64_t rowStride = input.strides().front();
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(data + static_cast<std::int64_t>(i) * rowStride, embeddings[begin + i].data(),
                    embeddingDimension * sizeof(float));
    }
    const ZeroCopyDiarizerFeatureProvider features({{"embeddings", MLFeatureValue(input)}});
    const auto output = pldaRhoModel_->prediction(features);
    const auto rho = output.featureValue("rho");
    const auto array = rho ? rho->multiArrayValue() : std::nullopt;
    if (!array) throw OfflineDiarizationError::processingFailed("PldaRho model did not produce rho output");
    const std::vector<float> values = floatElements(*array);
    if (values.size() < n * rhoDimension) {
        throw OfflineDiarizationError::processingFailed("PldaRho model gave " + std::to_string(values.size()) +
                                                        " values for " + std::to_string(n) + " embeddings");
    }
    std::vector<std::vector<double>> rows(n, std::vector<double>(rhoDimension));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < rhoDimension; ++k) rows[i][k] = values[i * rhoDimension + k];
    }
    return rows;
}

void PLDATransform::performWarmup() const {
    MLMultiArray buffer = memoryOptimizer_->getPooledBuffer(
        "offline_plda_warmup_embedding_" + std::to_string(embeddingDimension),
        {1, static_cast<std::int64_t>(embeddingDimension)}, MLMultiArrayDataType::float32);
    std::memset(buffer.dataPointer(), 0, embeddingDimension * sizeof(float));
    (void)pldaRhoModel_->prediction(ZeroCopyDiarizerFeatureProvider({{"embeddings", MLFeatureValue(buffer)}}));
}

}  // namespace tidewater
