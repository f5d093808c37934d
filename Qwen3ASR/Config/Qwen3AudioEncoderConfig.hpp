#pragma once

#include <cstdint>

namespace qwen3asr {

// The shape of the audio encoder: a strided convolution stem over chunks of
// 2 · nWindow mel frames, then windowed transformer layers and a projector
// to the text decoder's width.
struct Qwen3AudioEncoderConfig {
    std::int64_t dModel = 896;
    std::int64_t encoderAttentionHeads = 14;
    std::int64_t encoderFFNDim = 3584;
    std::int64_t encoderLayers = 18;
    std::int64_t numMelBins = 128;
    std::int64_t maxSourcePositions = 1500;
    std::int64_t outputDim = 1024;
    std::int64_t downsampleHiddenSize = 480;
    std::int64_t convChunksize = 500;
    std::int64_t nWindow = 50;
    std::int64_t nWindowInfer = 800;
    float dropout = 0;
    float attentionDropout = 0;
    float activationDropout = 0;
    float layerNormEps = 1e-5f;
    std::int64_t convOutInputDim = 7680;

    bool operator==(const Qwen3AudioEncoderConfig&) const = default;

    static Qwen3AudioEncoderConfig small() { return {}; }
    static Qwen3AudioEncoderConfig defaultConfig() { return small(); }
    static Qwen3AudioEncoderConfig large() {
        Qwen3AudioEncoderConfig c;
        c.dModel = 1024;
        c.encoderAttentionHeads = 16;
        c.encoderFFNDim = 4096;
        c.encoderLayers = 24;
        c.outputDim = 2048;
        return c;
    }
    static Qwen3AudioEncoderConfig forcedAligner() {
        Qwen3AudioEncoderConfig c = large();
        c.outputDim = 1024;
        return c;
    }
};

}  // namespace qwen3asr
