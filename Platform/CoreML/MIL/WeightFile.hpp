#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Platform/CoreML/MIL/Tensor.hpp"

namespace platform::coreml {

// A weight file mapped read-only. Every blob starts with a 64-byte record
// (sentinel, data type, size, data offset) that is checked against the file
// and against what the program says the constant holds before any byte of
// it is read.
class WeightFile : public std::enable_shared_from_this<WeightFile> {
public:
    WeightFile(const std::filesystem::path& path, const std::string& modelName);
    ~WeightFile();
    WeightFile(const WeightFile&) = delete;
    WeightFile& operator=(const WeightFile&) = delete;

    // The constant whose record sits at `recordOffset`, as `type` and `shape`.
    Tensor read(std::uint64_t recordOffset, ElementType type, const Shape& shape) const;
    // An fp16 constant's values where they lie in the mapping, which stays
    // mapped while they are held. The file must be owned by a shared_ptr.
    std::shared_ptr<const std::uint16_t> halves(std::uint64_t recordOffset, const Shape& shape) const;

private:
    // The checked start of a constant's data.
    const std::byte* locate(std::uint64_t recordOffset, ElementType type, const Shape& shape) const;
    [[noreturn]] void fail(const std::string& what) const;

    std::filesystem::path path_;
    std::string modelName_;
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace platform::coreml
