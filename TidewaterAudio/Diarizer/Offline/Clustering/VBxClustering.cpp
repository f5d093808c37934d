#include "TidewaterAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "Platform/Errors/ErrorText.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/Shared/FloatText.hpp"

namespace tidewater {
namespace {

constexpr double logTwoPi = 1.8378770664093453;

void checkRange(std::int64_t value, const char* label) {
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
        throw ASRError::processingFailed(std::string(label) + " exceeds supported range");
    }
}

bool positiveFinite(double value) { return value > 0 && std::isfinite(value); }

void normaliseRow(double* row, std::int64_t count) {
    double sum = 0;
    for (std::int64_t s = 0; s < count; ++s) sum += row[s];
    for (std::int64_t s = 0; s < count; ++s) row[s] = positiveFinite(sum) ? row[s] / sum : 1.0 / double(count);
}

void softmaxRow(double* row, std::int64_t count, double scale) {
    double maximum = -std::numeric_limits<double>::infinity();
    for (std::int64_t s = 0; s < count; ++s) {
        row[s] *= scale;
        maximum = std::max(maximum, row[s]);
    }
    double sum = 0;
    for (std::int64_t s = 0; s < count; ++s) {
        row[s] = std::exp(row[s] - maximum);
        sum += row[s];
    }
    for (std::int64_t s = 0; s < count; ++s) row[s] = positiveFinite(sum) ? row[s] / sum : 1.0 / double(count);
}

std::string histogramText(const std::map<std::int64_t, std::int64_t>& counts) {
    std::string text = "[";
    for (const auto& [label, count] : counts) {
        if (text.size() > 1) text += ", ";
        text += std::to_string(label) + ": " + std::to_string(count);
    }
    return text + "]";
}

}  // namespace

VBxClustering::VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform)
    : config_(std::move(config)), pldaTransform_(std::move(pldaTransform)) {}

VBxOutput VBxClustering::refine(const std::vector<std::vector<double>>& rhoFeatures,
                                const std::vector<std::int64_t>& initialClusters) const {
    if (rhoFeatures.empty()) return {};
    const auto T = static_cast<std::int64_t>(rhoFeatures.size());
    const auto D = static_cast<std::int64_t>(rhoFeatures.front().size());
    if (D == 0) {
        logger_.error("VBx received empty feature vectors");
        return {};
    }
    const auto interval = signposter_.beginInterval("VBx Clustering Algorithm");
    std::vector<double> phi = pldaTransform_.phiParameters();
    if (static_cast<std::int64_t>(phi.size()) != D) {
        logger_.warning("PLDA psi dimension (" + std::to_string(phi.size()) + ") mismatches rho dimension (" +
                        std::to_string(D) + "); falling back to identity");
        phi.assign(static_cast<std::size_t>(D), 1.0);
    }
    std::map<std::int64_t, std::int64_t> histogram;
    for (const std::int64_t label : initialClusters) ++histogram[label];
    const auto S = std::max<std::int64_t>(1, static_cast<std::int64_t>(histogram.size()));
    logger_.debug("VBx warm start clusters: " + std::to_string(S) + " histogram: " + histogramText(histogram));

    std::vector<double> features;
    features.reserve(static_cast<std::size_t>(T * D));
    for (const auto& row : rhoFeatures) features.insert(features.end(), row.begin(), row.begin() + D);
    std::vector<double> initial(static_cast<std::size_t>(T * S), initialClusters.empty() ? 1.0 / double(S) : 0.0);
    for (std::size_t j = 0; j < initialClusters.size() && static_cast<std::int64_t>(j) < T; ++j) {
        const std::int64_t column = std::clamp<std::int64_t>(initialClusters[j], 0, S - 1);
        initial[j * static_cast<std::size_t>(S) + static_cast<std::size_t>(column)] = 1.0;
    }

    Iteration result;
    try {
        result = runVBx(features, T, D, phi, initial, S, config_.vbx.maxIterations, config_.vbx.convergenceTolerance,
                        config_.clustering.warmStartFa, config_.clustering.warmStartFb, 7.0);
    } catch (...) {
        logger_.error("VBx failed to prepare BLAS arguments: " + platform::errorText(std::current_exception()));
        result = {initial, std::vector<double>(static_cast<std::size_t>(S), 1.0 / double(S)), {}};
    }

    VBxOutput output;
    std::vector<std::int64_t> hard(static_cast<std::size_t>(T));
    for (std::int64_t t = 0; t < T; ++t) {
        const auto begin = result.gamma.begin() + t * S;
        output.gamma.emplace_back(begin, begin + S);
        hard[static_cast<std::size_t>(t)] = std::max_element(begin, begin + S) - begin;
    }
    if (result.pi.empty()) {
        logger_.debug("VBx mixture weights unavailable");
    } else {
        const auto [low, high] = std::minmax_element(result.pi.begin(), result.pi.end());
        logger_.debug("VBx mixture weights \u2013 min: " + shortestText(*low) + ", max: " + shortestText(*high) +
                      ", count: " + std::to_string(S));
    }
    output.pi = std::move(result.pi);
    output.hardClusters = {std::move(hard)};
    output.numClusters = S;
    output.elbos = std::move(result.elbos);
    return output;
}

VBxClustering::Iteration VBxClustering::runVBx(const std::vector<double>& features, std::int64_t T, std::int64_t D,
                                               const std::vector<double>& phiIn, std::vector<double> gamma,
                                               std::int64_t S, std::int64_t maxIterations, double epsilon, double Fa,
                                               double Fb, double initSmoothing) {
    checkRange(T, "VBx frame count");
    checkRange(S, "VBx speaker count");
    checkRange(D, "VBx feature dimension");
    for (std::int64_t t = 0; t < T; ++t) {
        if (initSmoothing >= 0) softmaxRow(gamma.data() + t * S, S, initSmoothing);
        normaliseRow(gamma.data() + t * S, S);
    }
    std::vector<double> pi(static_cast<std::size_t>(S), 1.0 / double(S));
    std::vector<double> phi(static_cast<std::size_t>(D));
    std::vector<double> rho(static_cast<std::size_t>(T * D));
    std::vector<double> G(static_cast<std::size_t>(T));
    for (std::int64_t k = 0; k < D; ++k) phi[k] = phiIn[k] <= 1e-12 ? 1e-12 : phiIn[k];
    for (std::int64_t t = 0; t < T; ++t) {
        double squares = 0;
        for (std::int64_t k = 0; k < D; ++k) {
            const double x = features[t * D + k];
            rho[t * D + k] = x * std::sqrt(phi[k]);
            squares += x * x;
        }
        G[t] = -0.5 * (double(D) * logTwoPi + squares);
    }
    if (maxIterations == 0) return {std::move(gamma), std::move(pi), {}};

    std::vector<double> N(S), invL(S * D), alpha(S * D), q(S), logPi(S), u(S), L(T);
    std::vector<double> elbos;
    elbos.reserve(static_cast<std::size_t>(std::max<std::int64_t>(maxIterations, 1)));
    const double ratio = Fa / Fb;
    double previous = std::numeric_limits<double>::lowest();
    for (std::int64_t i = 0;; ++i) {
        std::fill(N.begin(), N.end(), 0.0);
        std::fill(alpha.begin(), alpha.end(), 0.0);
        for (std::int64_t t = 0; t < T; ++t) {
            for (std::int64_t s = 0; s < S; ++s) {
                const double g = gamma[t * S + s];
                N[s] += g;
                for (std::int64_t k = 0; k < D; ++k) alpha[s * D + k] += g * rho[t * D + k];
            }
        }
        for (std::int64_t s = 0; s < S; ++s) {
            q[s] = 0;
            for (std::int64_t k = 0; k < D; ++k) {
                const double denominator = 1 + ratio * N[s] * phi[k];
                const double inverse = denominator <= 1e-12 ? 1e12 : 1 / denominator;
                invL[s * D + k] = inverse;
                const double a = ratio * inverse * alpha[s * D + k];
                alpha[s * D + k] = a;
                q[s] += (a * a + inverse) * phi[k];
            }
            logPi[s] = std::log(pi[s] < 1e-8 ? 1e-8 : pi[s]);
        }
        for (std::int64_t t = 0; t < T; ++t) {
            double m = -std::numeric_limits<double>::infinity();
            for (std::int64_t s = 0; s < S; ++s) {
                double dot = 0;
                for (std::int64_t k = 0; k < D; ++k) dot += rho[t * D + k] * alpha[s * D + k];
                u[s] = Fa * (dot - 0.5 * q[s] + G[t]) + logPi[s];
                m = std::max(m, u[s]);
            }
            double z = 0;
            for (std::int64_t s = 0; s < S; ++s) {
                u[s] = std::exp(u[s] - m);
                z += u[s];
            }
            const bool usable = positiveFinite(z);
            for (std::int64_t s = 0; s < S; ++s) gamma[t * S + s] = usable ? u[s] / z : 1.0 / double(S);
            L[t] = usable ? m + std::log(z) : m;
        }
        double total = 0;
        for (std::int64_t s = 0; s < S; ++s) {
            pi[s] = 0;
            for (std::int64_t t = 0; t < T; ++t) pi[s] += gamma[t * S + s];
            total += pi[s];
        }
        for (std::int64_t s = 0; s < S; ++s) pi[s] = positiveFinite(total) ? pi[s] / total : 1.0 / double(S);
        double evidence = 0, logInv = 0, inv = 0, alphaSquares = 0;
        for (const double value : L) evidence += value;
        for (std::int64_t j = 0; j < S * D; ++j) {
            logInv += std::log(invL[j]);
            inv += invL[j];
            alphaSquares += alpha[j] * alpha[j];
        }
        const double elbo = evidence + (Fb / 2) * (logInv - inv - alphaSquares + double(S * D));
        elbos.push_back(elbo);
        if ((i >= 1 && std::fabs(elbo - previous) < epsilon) || i + 1 == maxIterations) break;
        previous = elbo;
    }
    return {std::move(gamma), std::move(pi), std::move(elbos)};
}

}  // namespace tidewater
