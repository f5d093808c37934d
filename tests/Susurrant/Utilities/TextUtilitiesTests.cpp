#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "HollowfenCore/Logging/Logging.hpp"
#include "Susurrant/Utilities/TextUtilities.hpp"

namespace susurrant {
namespace {

// Inflates a raw DEFLATE stream of `bytes`' compression, proving the ratio
// was taken over a stream without zlib's header.
std::size_t rawDeflateSize(const std::vector<unsigned char>& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&stream, bytes.size()) + 16);
    stream.next_in = const_cast<unsigned char*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    std::size_t size = stream.total_out;
    deflateEnd(&stream);
    return size;
}

TEST(TextUtilitiesTest, TextRatios) {
    EXPECT_FLOAT_EQ(TextUtilities::compressionRatio(std::string("abc")), 0.6f);
    EXPECT_EQ(TextUtilities::compressionRatio(std::string()), INFINITY);
}

TEST(TextUtilitiesTest, IllFormedTextIsLoggedAsAnEncodingError) {
    std::vector<std::string> lines;
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::debug);
    hollowfen::Logging::updateCallback([&](const std::string& line) { lines.push_back(line); });
    float ratio = TextUtilities::compressionRatio(std::string("ab\xff"));
    hollowfen::Logging::updateLogLevel(hollowfen::Logging::LogLevel::none);
    hollowfen::Logging::updateCallback(nullptr);
    EXPECT_EQ(ratio, INFINITY);
    EXPECT_EQ(lines, std::vector<std::string>{"String encoding error"});
}

TEST(TextUtilitiesTest, TokenRatiosUseFourLittleEndianBytesPerToken) {
    std::vector<std::int64_t> tokens{50364, 440, 1029, 50257, 7};
    std::vector<unsigned char> bytes;
    for (auto token : tokens) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(token >> shift));
    }
    EXPECT_FLOAT_EQ(TextUtilities::compressionRatio(tokens), 20.0f / static_cast<float>(rawDeflateSize(bytes)));

    std::vector<std::int64_t> repeated(400, 440);
    EXPECT_GT(TextUtilities::compressionRatio(repeated), 2.4f * 10);
    EXPECT_EQ(TextUtilities::compressionRatio(std::vector<std::int64_t>{}), 0.0f);
}

}  // namespace
}  // namespace susurrant
