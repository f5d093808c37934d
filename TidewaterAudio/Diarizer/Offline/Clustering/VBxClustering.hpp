#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizerConfig.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/VBxOutput.hpp"
#include "TidewaterAudio/Diarizer/Offline/Extraction/PLDATransform.hpp"
#include "TidewaterAudio/Shared/AppLogger.hpp"
#include "TidewaterAudio/Shared/Signposter.hpp"

namespace tidewater {

struct SpeakerCountConstraints;

// Variational-Bayes refinement of agglomerative speaker clusters over PLDA
// features, with psi as the across-class covariance; no speaker-change
// transitions, so every embedding is assigned independently.
class VBxClustering {
public:
    struct Iteration {
        std::vector<double> gamma;  // T·S, row by row
        std::vector<double> pi;
        std::vector<double> elbos;
    };

    VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform);

    // Never throws: degenerate input gives the empty output or the warm start.
    VBxOutput refine(const std::vector<std::vector<double>>& rhoFeatures,
                     const std::vector<std::int64_t>& initialClusters) const;
    // As refine, then k-means to the nearest bound when the count lies outside them.
    VBxOutput refineWithConstraints(const std::vector<std::vector<double>>& rhoFeatures,
                                    const std::vector<std::vector<double>>& trainingEmbeddings,
                                    const std::vector<std::int64_t>& initialClusters,
                                    const std::optional<SpeakerCountConstraints>& constraints) const;

    // Throws ASRError::processingFailed when a size leaves the 32-bit range.
    static Iteration runVBx(const std::vector<double>& features, std::int64_t frameCount, std::int64_t dimension,
                            const std::vector<double>& phi, std::vector<double> initialGamma,
                            std::int64_t speakerCount, std::int64_t maxIterations, double epsilon, double Fa,
                            double Fb, double initSmoothing);

private:
    OfflineDiarizerConfig config_;
    PLDATransform pldaTransform_;
    AppLogger logger_{"OfflineVBx"};
    Signposter signposter_{"com.tidewateraudio.diarization", Signposter::pointsOfInterest};
};

}  // namespace tidewater
