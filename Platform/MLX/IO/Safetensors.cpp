#include "Platform/MLX/IO/Safetensors.hpp"

#include "Platform/MLX/MLXError.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

namespace platform::mlx {

namespace {

// Larger headers are refused, as the format's own reader does.
constexpr std::uint64_t kMaxHeaderBytes = 100ull * 1024 * 1024;

struct DtypeCode {
    const char* code;
    Dtype dtype;
};

constexpr DtypeCode kDtypeCodes[] = {
    {"F32", Dtype::float32}, {"F16", Dtype::float16}, {"BF16", Dtype::bfloat16}, {"I32", Dtype::int32},
    {"U32", Dtype::uint32},  {"I8", Dtype::int8},     {"U8", Dtype::uint8},      {"BOOL", Dtype::boolean},
};

std::optional<Dtype> dtypeForCode(const std::string& code) {
    for (const DtypeCode& entry : kDtypeCodes) {
        if (code == entry.code) return entry.dtype;
    }
    return std::nullopt;
}

const char* codeForDtype(Dtype dtype) {
    for (const DtypeCode& entry : kDtypeCodes) {
        if (dtype == entry.dtype) return entry.code;
    }
    return "F32";
}

// A read-only mapping of a whole file, unmapped when the last array made
// from it goes away.
class MappedFile {
public:
    MappedFile(const std::byte* data, std::size_t size) : data_(data), size_(size) {}
    ~MappedFile() { munmap(const_cast<std::byte*>(data_), size_); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::byte* data_;
    std::size_t size_;
};

MLXError unreadable(const std::filesystem::path& path, const std::string& reason) {
    return MLXError(MLXError::Kind::fileUnreadable,
                    fmt::format("The weight file {} cannot be read: {}", path.string(), reason));
}

MLXError malformed(const std::filesystem::path& path, const std::string& fault) {
    return MLXError(MLXError::Kind::malformedFile,
                    fmt::format("The weight file {} is not a valid safetensors file: {}. Download it again.",
                                path.string(), fault));
}

std::shared_ptr<MappedFile> mapFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw unreadable(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw unreadable(path, std::strerror(error));
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    if (size < 8) {
        ::close(fd);
        throw malformed(path, fmt::format("it holds {} bytes, fewer than the 8 of the header length", size));
    }
    void* memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    const int error = errno;
    ::close(fd);
    if (memory == MAP_FAILED) throw unreadable(path, std::strerror(error));
    return std::make_shared<MappedFile>(static_cast<const std::byte*>(memory), size);
}

std::uint64_t readLittleEndian64(const std::byte* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

std::uint64_t checkedElementCount(const Shape& shape, const std::filesystem::path& path, const std::string& name) {
    std::uint64_t count = 1;
    for (std::int64_t extent : shape) {
        const auto size = static_cast<std::uint64_t>(extent);
        if (size != 0 && count > std::numeric_limits<std::uint64_t>::max() / size) {
            throw malformed(path, fmt::format("tensor '{}' has a shape too large to exist", name));
        }
        count *= size;
    }
    return count;
}

Shape parseShape(const nlohmann::json& entry, const std::filesystem::path& path, const std::string& name) {
    const auto found = entry.find("shape");
    if (found == entry.end() || !found->is_array()) throw malformed(path, fmt::format("tensor '{}' has no shape", name));
    Shape shape;
    for (const nlohmann::json& extent : *found) {
        if (!extent.is_number_unsigned() || extent.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) {
            throw malformed(path, fmt::format("tensor '{}' has an invalid size in its shape", name));
        }
        shape.push_back(extent.get<std::int64_t>());
    }
    return shape;
}

std::pair<std::uint64_t, std::uint64_t> parseOffsets(const nlohmann::json& entry, const std::filesystem::path& path,
                                                     const std::string& name) {
    const auto found = entry.find("data_offsets");
    if (found == entry.end() || !found->is_array() || found->size() != 2 || !(*found)[0].is_number_unsigned() ||
        !(*found)[1].is_number_unsigned()) {
        throw malformed(path, fmt::format("tensor '{}' has no valid data_offsets pair", name));
    }
    return {(*found)[0].get<std::uint64_t>(), (*found)[1].get<std::uint64_t>()};
}

MLXArray arrayFromEntry(const std::shared_ptr<MappedFile>& file, const std::byte* dataStart, std::uint64_t dataSize,
                        const nlohmann::json& entry, const std::filesystem::path& path, const std::string& name) {
    if (!entry.is_object()) throw malformed(path, fmt::format("the header entry of '{}' is not an object", name));
    const auto code = entry.find("dtype");
    if (code == entry.end() || !code->is_string()) throw malformed(path, fmt::format("tensor '{}' has no dtype", name));
    const std::optional<Dtype> dtype = dtypeForCode(code->get<std::string>());
    if (!dtype) {
        throw MLXError(MLXError::Kind::unsupportedType,
                       fmt::format("The weight file {} holds tensor '{}' of element type {}, which cannot be "
                                   "loaded (supported: F32, F16, BF16, I32, U32, I8, U8, BOOL)",
                                   path.string(), name, code->get<std::string>()));
    }
    const Shape shape = parseShape(entry, path, name);
    const auto [begin, end] = parseOffsets(entry, path, name);
    if (begin > end || end > dataSize) {
        throw malformed(path, fmt::format("tensor '{}' claims bytes {} to {}, but the data section holds {} bytes",
                                          name, begin, end, dataSize));
    }
    const std::uint64_t count = checkedElementCount(shape, path, name);
    if (count > std::numeric_limits<std::uint64_t>::max() / itemSize(*dtype) || end - begin != count * itemSize(*dtype)) {
        throw malformed(path, fmt::format("tensor '{}' of shape {} needs {} bytes but has {}", name, shapeText(shape),
                                          count * itemSize(*dtype), end - begin));
    }
    const std::byte* bytes = dataStart + begin;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if (reinterpret_cast<std::uintptr_t>(bytes) % itemSize(*dtype) != 0) {
        return MLXArray::fromBytes(bytes, shape, *dtype);  // unaligned: read through a copy
    }
    std::shared_ptr<Storage> storage = Storage::borrow(file, bytes, length);
    return MLXArray::view(storage, shape, rowMajorStrides(shape), 0, *dtype);
}

std::map<std::string, std::string> parseMetadata(const nlohmann::json& entry, const std::filesystem::path& path) {
    if (!entry.is_object()) throw malformed(path, "__metadata__ is not an object");
    std::map<std::string, std::string> metadata;
    for (const auto& [key, value] : entry.items()) {
        if (!value.is_string()) throw malformed(path, fmt::format("metadata entry '{}' is not text", key));
        metadata[key] = value.get<std::string>();
    }
    return metadata;
}

}  // namespace

SafetensorsContents loadSafetensorsWithMetadata(const std::filesystem::path& path) {
    const std::shared_ptr<MappedFile> file = mapFile(path);
    const std::uint64_t headerLength = readLittleEndian64(file->data());
    const std::uint64_t available = file->size() - 8;
    if (headerLength > available) {
        throw malformed(path, fmt::format("its header length {} runs past the end of the file ({} bytes after the "
                                          "length field)",
                                          headerLength, available));
    }
    if (headerLength > kMaxHeaderBytes) {
        throw malformed(path, fmt::format("its header of {} bytes is larger than the limit of {}", headerLength,
                                          kMaxHeaderBytes));
    }
    const char* headerText = reinterpret_cast<const char*>(file->data() + 8);
    nlohmann::json header = nlohmann::json::parse(headerText, headerText + headerLength, nullptr, false);
    if (header.is_discarded() || !header.is_object()) throw malformed(path, "its header is not a JSON object");

    const std::byte* dataStart = file->data() + 8 + headerLength;
    const std::uint64_t dataSize = available - headerLength;
    SafetensorsContents contents;
    for (const auto& [name, entry] : header.items()) {
        if (name == "__metadata__") {
            contents.metadata = parseMetadata(entry, path);
            continue;
        }
        contents.arrays.emplace(name, arrayFromEntry(file, dataStart, dataSize, entry, path, name));
    }
    return contents;
}

WeightMap loadSafetensors(const std::filesystem::path& path) { return loadSafetensorsWithMetadata(path).arrays; }

void saveSafetensors(const std::filesystem::path& path, const WeightMap& arrays,
                     const std::map<std::string, std::string>& metadata) {
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    if (!metadata.empty()) header["__metadata__"] = metadata;
    std::uint64_t offset = 0;
    std::vector<MLXArray> contiguousArrays;
    for (const auto& [name, array] : arrays) {
        if (name == "__metadata__") {
            throw MLXError(MLXError::Kind::invalidArgument, "A tensor cannot be named __metadata__");
        }
        contiguousArrays.push_back(array.contiguous());
        header[name] = {{"dtype", codeForDtype(array.dtype())},
                        {"shape", array.shape()},
                        {"data_offsets", {offset, offset + array.nbytes()}}};
        offset += array.nbytes();
    }
    std::string headerText = header.dump();
    headerText.append((8 - headerText.size() % 8) % 8, ' ');

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw MLXError(MLXError::Kind::fileUnwritable,
                       fmt::format("The weight file {} cannot be created; check the folder exists and is writable",
                                   path.string()));
    }
    char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<char>((headerText.size() >> (8 * i)) & 0xff);
    out.write(length, 8);
    out.write(headerText.data(), static_cast<std::streamsize>(headerText.size()));
    for (const MLXArray& array : contiguousArrays) {
        out.write(reinterpret_cast<const char*>(array.storage()->data() + array.offset() * array.itemSize()),
                  static_cast<std::streamsize>(array.nbytes()));
    }
    out.flush();
    if (!out) {
        throw MLXError(MLXError::Kind::fileUnwritable,
                       fmt::format("The weight file {} could not be written completely", path.string()));
    }
}

}  // namespace platform::mlx
