#pragma once

#include "MLXCommon/Module/Module.hpp"

namespace mlxcommon {

// A table "weight" [count, dimensions]; ids of any shape give their rows.
class Embedding : public Module {
public:
    Embedding(std::int64_t embeddingCount, std::int64_t dimensions);

    MLXArray operator()(const MLXArray& ids) const;
};

}  // namespace mlxcommon
