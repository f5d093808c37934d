#include "Platform/CoreML/MIL/WeightFile.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "Platform/CoreML/CoreMLError.hpp"
#include "Platform/CoreML/Float16.hpp"

namespace platform::coreml {

namespace {

constexpr std::size_t headerSize = 64;
constexpr std::size_t recordSize = 64;
constexpr std::uint32_t sentinel = 0xDEADBEEFu;

// Data type codes of the weight file for the types whose code is fixed.
std::optional<std::uint32_t> blobTypeCode(ElementType type) {
    switch (type) {
        case ElementType::fp16: return 1;
        case ElementType::fp32: return 2;
        case ElementType::uint8: return 3;
        case ElementType::int8: return 4;
        case ElementType::bf16: return 5;
        case ElementType::int16: return 6;
        case ElementType::uint16: return 7;
        default: return std::nullopt;
    }
}

template <typename T>
T readValue(const std::byte* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Unpacks elements narrower than a byte, lowest bits first.
IntStorage unpackBits(const std::byte* data, std::int64_t count, int bits, bool isSigned) {
    IntStorage values(static_cast<std::size_t>(count));
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint64_t bit = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(bits);
        std::uint32_t word = std::to_integer<std::uint32_t>(data[bit / 8]);
        if ((bit % 8) + static_cast<std::uint64_t>(bits) > 8) word |= std::to_integer<std::uint32_t>(data[bit / 8 + 1]) << 8;
        std::uint32_t value = (word >> (bit % 8)) & mask;
        std::int32_t result = static_cast<std::int32_t>(value);
        if (isSigned && (value & (1u << (bits - 1)))) result -= static_cast<std::int32_t>(1u << bits);
        values[static_cast<std::size_t>(i)] = result;
    }
    return values;
}

}  // namespace

WeightFile::WeightFile(const std::filesystem::path& path, const std::string& modelName)
    : path_(path), modelName_(modelName) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) fail(fmt::format("it cannot be opened ({})", std::strerror(errno)));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        fail("its size cannot be read");
    }
    size_ = static_cast<std::size_t>(status.st_size);
    if (size_ < headerSize) {
        ::close(descriptor);
        fail(fmt::format("it is {} bytes long, shorter than its 64-byte header", size_));
    }
    void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
    ::close(descriptor);
    if (mapping == MAP_FAILED) fail(fmt::format("it cannot be mapped ({})", std::strerror(errno)));
    data_ = static_cast<const std::byte*>(mapping);
}

WeightFile::~WeightFile() {
    if (data_ != nullptr) ::munmap(const_cast<std::byte*>(data_), size_);
}

void WeightFile::fail(const std::string& what) const {
    throw CoreMLError(CoreMLError::Kind::invalidWeights,
                      fmt::format("The model at {} cannot be loaded: its weight file {} is damaged: {}. "
                                  "Download the model again.",
                                  modelName_, path_.filename().string(), what));
}

const std::byte* WeightFile::locate(std::uint64_t recordOffset, ElementType type, const Shape& shape) const {
    if (recordOffset < headerSize || recordOffset > size_ || size_ - recordOffset < recordSize) {
        fail(fmt::format("a weight record at offset {} lies outside the file of {} bytes", recordOffset, size_));
    }
    const std::byte* record = data_ + recordOffset;
    const auto recordSentinel = readValue<std::uint32_t>(record);
    const auto typeCode = readValue<std::uint32_t>(record + 4);
    const auto byteCount = readValue<std::uint64_t>(record + 8);
    const auto dataOffset = readValue<std::uint64_t>(record + 16);
    if (recordSentinel != sentinel) {
        fail(fmt::format("the weight record at offset {} has no valid marker (0x{:08X})", recordOffset, recordSentinel));
    }
    const auto expectedCode = blobTypeCode(type);
    if (expectedCode && *expectedCode != typeCode) {
        fail(fmt::format("the weight at offset {} has data type {}, but the program reads it as {}", recordOffset,
                         typeCode, elementTypeName(type)));
    }
    const std::int64_t count = elementCount(shape);
    const std::uint64_t expectedBytes = (static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(bitWidth(type)) + 7) / 8;
    if (byteCount != expectedBytes) {
        fail(fmt::format("the weight at offset {} holds {} bytes, but the program expects {} for {} {} values",
                         recordOffset, byteCount, expectedBytes, count, elementTypeName(type)));
    }
    if (dataOffset < recordOffset + recordSize || dataOffset > size_ || size_ - dataOffset < byteCount) {
        fail(fmt::format("the weight at offset {} runs past the end of the file ({} bytes at {}, file of {} bytes)",
                         recordOffset, byteCount, dataOffset, size_));
    }
    return data_ + dataOffset;
}

std::shared_ptr<const std::uint16_t> WeightFile::halves(std::uint64_t recordOffset, const Shape& shape) const {
    const auto* values = reinterpret_cast<const std::uint16_t*>(locate(recordOffset, ElementType::fp16, shape));
    return std::shared_ptr<const std::uint16_t>(shared_from_this(), values);
}

Tensor WeightFile::read(std::uint64_t recordOffset, ElementType type, const Shape& shape) const {
    const std::byte* bytes = locate(recordOffset, type, shape);
    const std::int64_t count = elementCount(shape);
    const std::size_t n = static_cast<std::size_t>(count);

    Tensor tensor = Tensor::make(type, shape);
    // An empty tensor has no storage to copy into.
    if (n == 0) return tensor;
    switch (type) {
        case ElementType::fp16:
            for (std::size_t i = 0; i < n; ++i) tensor.floats[i] = halfToFloat(readValue<std::uint16_t>(bytes + 2 * i));
            break;
        case ElementType::bf16:
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t bits = static_cast<std::uint32_t>(readValue<std::uint16_t>(bytes + 2 * i)) << 16;
                tensor.floats[i] = std::bit_cast<float>(bits);
            }
            break;
        case ElementType::fp32: std::memcpy(tensor.floats.data(), bytes, n * sizeof(float)); break;
        case ElementType::int8:
            for (std::size_t i = 0; i < n; ++i) tensor.ints[i] = readValue<std::int8_t>(bytes + i);
            break;
        case ElementType::uint8:
        case ElementType::boolean:
            for (std::size_t i = 0; i < n; ++i) tensor.ints[i] = readValue<std::uint8_t>(bytes + i);
            break;
        case ElementType::int16:
            for (std::size_t i = 0; i < n; ++i) tensor.ints[i] = readValue<std::int16_t>(bytes + 2 * i);
            break;
        case ElementType::uint16:
            for (std::size_t i = 0; i < n; ++i) tensor.ints[i] = readValue<std::uint16_t>(bytes + 2 * i);
            break;
        case ElementType::int32:
        case ElementType::uint32:
            std::memcpy(tensor.ints.data(), bytes, n * sizeof(std::int32_t));
            break;
        case ElementType::int4:
        case ElementType::uint1:
        case ElementType::uint2:
        case ElementType::uint3:
        case ElementType::uint4:
        case ElementType::uint6:
            tensor.ints = unpackBits(bytes, count, bitWidth(type), type == ElementType::int4);
            break;
        default: fail(fmt::format("weights of type {} are not supported", elementTypeName(type)));
    }
    return tensor;
}

}  // namespace platform::coreml
