#pragma once

#include <optional>

#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/EncoderFrameView.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/ReusableJointInputProvider.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtJointDecision.hpp"
#include "TidewaterAudio/Shared/PredictionModel.hpp"

namespace tidewater {

// The model calls of one decode, sharing one options object whose output
// backings are replaced before each prediction.
class TdtModelInference {
public:
    platform::coreml::MLPredictionOptions& predictionOptions() { return predictionOptions_; }

    struct JointBuffers {
        platform::coreml::MLMultiArray encoderStep;
        const ReusableJointInputProvider& inputProvider;
        platform::coreml::MLMultiArray tokenIdBacking;
        platform::coreml::MLMultiArray tokenProbBacking;
        platform::coreml::MLMultiArray durationBacking;
    };
    // Copies the frame into the encoder step and runs the joint network on
    // the already prepared decoder step.
    TdtJointDecision runJointPrepared(const EncoderFrameView& encoderFrames, std::int64_t timeIndex,
                                      const PredictionModel& model, const JointBuffers& buffers, bool needsTopK);
    // The joint network on the buffers as they are.
    TdtJointDecision runJoint(const PredictionModel& model, const JointBuffers& buffers, bool needsTopK);

    // Copies a [1, 1, 640] or [1, 640, 1] projection into a [1, 640, 1] step buffer.
    static platform::coreml::MLMultiArray normalizeDecoderProjection(
        const platform::coreml::MLMultiArray& projection,
        std::optional<platform::coreml::MLMultiArray> destination = std::nullopt);

private:
    platform::coreml::MLPredictionOptions predictionOptions_;
};

}  // namespace tidewater
