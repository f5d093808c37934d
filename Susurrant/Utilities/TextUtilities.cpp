#include "Susurrant/Utilities/TextUtilities.hpp"

#include <limits>
#include <optional>

#include <zlib.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Platform/Unicode/UTF8.hpp"

namespace susurrant {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

// The raw DEFLATE stream (RFC 1951, no zlib header or checksum) of the bytes.
std::optional<std::size_t> deflatedSize(const unsigned char* bytes, std::size_t count, std::string& error) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "the compressor could not be set up";
        return std::nullopt;
    }
    std::vector<unsigned char> out(deflateBound(&stream, count) + 16);
    stream.next_in = const_cast<unsigned char*>(bytes);
    stream.avail_in = static_cast<uInt>(count);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&stream, Z_FINISH);
    std::size_t size = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        error = "the compressor stopped with status " + std::to_string(status);
        return std::nullopt;
    }
    return size;
}

float ratio(const unsigned char* bytes, std::size_t count) {
    std::string error;
    auto compressed = deflatedSize(bytes, count, error);
    if (!compressed) {
        hollowfen::Logging::debug("Compression error: " + error);
        return infinity;
    }
    return static_cast<float>(count) / static_cast<float>(*compressed);
}

}  // namespace

float TextUtilities::compressionRatio(const std::vector<std::int64_t>& tokens) {
    std::vector<unsigned char> bytes;
    bytes.reserve(tokens.size() * 4);
    for (std::int64_t token : tokens) {
        auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(token));
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
    return ratio(bytes.data(), bytes.size());
}

float TextUtilities::compressionRatio(const std::string& text) {
    if (text.empty()) return infinity;
    if (!platform::unicode::isValidUTF8(text)) {
        hollowfen::Logging::debug("String encoding error");
        return infinity;
    }
    return ratio(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace susurrant
