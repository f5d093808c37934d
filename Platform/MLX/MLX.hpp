#pragma once

// The whole array layer in one include, for the model code that uses most of it.

#include "Platform/MLX/HalfFloat.hpp"
#include "Platform/MLX/IntegerProducts.hpp"
#include "Platform/MLX/IO/Safetensors.hpp"
#include "Platform/MLX/MLXArray.hpp"
#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Memory.hpp"
#include "Platform/MLX/Ops/Activations.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Elementwise.hpp"
#include "Platform/MLX/Ops/Indexing.hpp"
#include "Platform/MLX/Ops/Linalg.hpp"
#include "Platform/MLX/Ops/Reductions.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "Platform/MLX/Ops/Sorting.hpp"
#include "Platform/MLX/Ops/Attention.hpp"
#include "Platform/MLX/Ops/Convolution.hpp"
#include "Platform/MLX/Ops/Normalization.hpp"
#include "Platform/MLX/Ops/Rope.hpp"
#include "Platform/MLX/Ops/Quantized.hpp"
#include "Platform/MLX/Ops/Random.hpp"
