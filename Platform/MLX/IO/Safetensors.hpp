#pragma once

#include "Platform/MLX/MLXArray.hpp"

#include <filesystem>
#include <map>
#include <string>

namespace platform::mlx {

// Tensors by name, as a safetensors file holds them.
using WeightMap = std::map<std::string, MLXArray>;

struct SafetensorsContents {
    WeightMap arrays;
    std::map<std::string, std::string> metadata;  // the optional "__metadata__" entry
};

// Reads a safetensors file: an 8-byte little-endian header length, a JSON
// header naming each tensor's dtype, shape and byte range, then the bytes.
// The file is memory-mapped and the arrays read from the mapping (a tensor
// whose bytes are not aligned to its element size is copied instead).
// Element types: F32, F16, BF16, I32, U32, I8, U8, BOOL. A file that breaks
// the format is refused with MLXError (malformedFile, or unsupportedType for
// another element type) naming the file and the fault.
SafetensorsContents loadSafetensorsWithMetadata(const std::filesystem::path& path);
WeightMap loadSafetensors(const std::filesystem::path& path);

// Writes the arrays (names in sorted order) and optional metadata.
void saveSafetensors(const std::filesystem::path& path, const WeightMap& arrays,
                     const std::map<std::string, std::string>& metadata = {});

}  // namespace platform::mlx
