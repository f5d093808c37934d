#pragma once

#include <memory>

#include "MLXCommon/Module/Embedding.hpp"
#include "Qwen3ASR/Decoder/TextModel.hpp"

namespace qwen3asr {

// The decoder with plain floating-point projections and token table.
class FloatTextModel : public TextModel {
public:
    explicit FloatTextModel(const TextDecoderConfig& config);

    MLXArray embeddings(const MLXArray& ids) const override;

    mlxcommon::Embedding& embedTokens() const { return *embedTokens_; }

private:
    std::shared_ptr<mlxcommon::Embedding> embedTokens_;
};

}  // namespace qwen3asr
