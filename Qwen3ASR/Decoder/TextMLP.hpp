#pragma once

#include <memory>

#include "MLXCommon/Module/Linear.hpp"
#include "Qwen3ASR/Config/TextDecoderConfig.hpp"

namespace qwen3asr {

using mlxcommon::MLXArray;

// down(SiLU(gate(x)) · up(x)), plain or quantized projections without bias.
class TextMLP : public mlxcommon::Module {
public:
    TextMLP(const TextDecoderConfig& config, bool quantized);

    MLXArray operator()(const MLXArray& x) const;

    mlxcommon::Linear& gateProj() const { return *gateProj_; }
    mlxcommon::Linear& upProj() const { return *upProj_; }
    mlxcommon::Linear& downProj() const { return *downProj_; }

private:
    std::shared_ptr<mlxcommon::Linear> gateProj_, upProj_, downProj_;
};

}  // namespace qwen3asr
