#pragma once

#include <memory>

#include "MLXCommon/Module/Linear.hpp"

namespace mlxcommon {

// The gated MLP: downProj(silu(gateProj(x)) × upProj(x)), no biases.
class MLP : public Module {
public:
    MLP(std::int64_t hiddenSize, std::int64_t intermediateSize);

    MLXArray operator()(const MLXArray& x) const;

    const std::shared_ptr<Linear>& gateProj() const { return gateProj_; }
    const std::shared_ptr<Linear>& upProj() const { return upProj_; }
    const std::shared_ptr<Linear>& downProj() const { return downProj_; }

protected:
    // Children already made (the quantized form chooses their kind).
    MLP(std::shared_ptr<Linear> gateProj, std::shared_ptr<Linear> upProj, std::shared_ptr<Linear> downProj);

private:
    std::shared_ptr<Linear> gateProj_;
    std::shared_ptr<Linear> upProj_;
    std::shared_ptr<Linear> downProj_;
};

}  // namespace mlxcommon
