#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "SpeechVAD/LSTM/LSTMLayer.hpp"
#include "SpeechVAD/Layers/Conv1d.hpp"

namespace speechvad {

// The Silero VAD v5 network: a learned STFT ("stft", 258 filters read as
// 129 real and 129 imaginary bins), four encoder convolutions, one LSTM
// cell whose state the caller carries from chunk to chunk, and a decoder.
class SileroVADNetwork : public mlxcommon::Module {
public:
    struct Output {
        MLXArray probabilities;  // [B]
        MLXArray h;              // [1, B, 128]
        MLXArray c;              // [1, B, 128]
    };

    SileroVADNetwork();

    // x [B, N] (N is 576 in use: 64 context samples and one chunk); without
    // states the LSTM starts from zero.
    Output forward(const MLXArray& x, const std::optional<MLXArray>& h, const std::optional<MLXArray>& c) const;

private:
    // Final hidden and cell states of the LSTM over x [B, T, 128].
    std::pair<MLXArray, MLXArray> lstmForward(const MLXArray& x, const std::optional<MLXArray>& h,
                                              const std::optional<MLXArray>& c) const;

    std::shared_ptr<Conv1d> stft_;
    std::vector<std::shared_ptr<Conv1d>> encoder_;
    std::shared_ptr<LSTMLayer> lstm_;
    std::shared_ptr<Conv1d> decoder_;
};

// x [B, T, C] with the time indices T−2 down to T−1−padding appended: the
// end of the signal mirrored without repeating the last sample. The input
// itself when padding ≤ 0 or padding ≥ T.
MLXArray reflectionPadRight(const MLXArray& x, std::int64_t padding);

}  // namespace speechvad
