#include "Platform/MLX/IO/Safetensors.hpp"

#include "Platform/MLX/MLXError.hpp"
#include "Platform/MLX/Ops/Creation.hpp"
#include "Platform/MLX/Ops/Shapes.hpp"
#include "tests/TestSupport/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::mlx;

namespace {

// A safetensors file from a header text and a data section, both given raw.
std::string rawFile(const std::string& header, const std::string& data, std::uint64_t claimedLength = 0) {
    const std::uint64_t length = claimedLength != 0 ? claimedLength : header.size();
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return bytes + header + data;
}

}  // namespace

TEST(Safetensors, RoundTripsEveryElementTypeAndMetadata) {
    testsupport::TempDir dir;
    const MLXArray base = reshape(arange(0, 6, 1, Dtype::float32), {2, 3});
    WeightMap arrays;
    for (Dtype type : {Dtype::float32, Dtype::float16, Dtype::bfloat16, Dtype::int32, Dtype::uint32, Dtype::int8,
                       Dtype::uint8, Dtype::boolean}) {
        arrays["w." + dtypeName(type)] = base.astype(type);
    }
    arrays["strided"] = transpose(base);
    arrays["empty"] = zeros({0, 4});
    saveSafetensors(dir / "model.safetensors", arrays, {{"format", "mlx"}});

    const SafetensorsContents loaded = loadSafetensorsWithMetadata(dir / "model.safetensors");
    EXPECT_EQ(loaded.metadata.at("format"), "mlx");
    ASSERT_EQ(loaded.arrays.size(), arrays.size());
    for (const auto& [name, array] : arrays) {
        const MLXArray& back = loaded.arrays.at(name);
        EXPECT_EQ(back.dtype(), array.dtype()) << name;
        EXPECT_EQ(back.shape(), array.shape()) << name;
        EXPECT_EQ(back.toVector<float>(), array.toVector<float>()) << name;
    }
}

TEST(Safetensors, ReadsAnUnalignedTensorThroughACopy) {
    testsupport::TempDir dir;
    // A one-byte tensor first pushes the float tensor to an odd offset.
    const std::string header =
        R"({"a":{"dtype":"U8","shape":[1],"data_offsets":[0,1]},"b":{"dtype":"F32","shape":[2],"data_offsets":[1,9]}})";
    std::string data(9, '\0');
    const float values[2] = {1.5f, -2.0f};
    std::memcpy(data.data() + 1, values, sizeof values);
    testsupport::writeFile(dir / "odd.safetensors", rawFile(header, data));
    const WeightMap loaded = loadSafetensors(dir / "odd.safetensors");
    EXPECT_EQ(loaded.at("b").toVector<float>(), (std::vector<float>{1.5f, -2.0f}));
}

TEST(Safetensors, RefusesMalformedFilesWithAClearError) {
    testsupport::TempDir dir;
    const std::string good = R"({"w":{"dtype":"F32","shape":[2],"data_offsets":[0,8]}})";
    const struct {
        const char* name;
        std::string bytes;
        MLXError::Kind kind;
        const char* words;
    } cases[] = {
        {"too short", std::string(5, '\0'), MLXError::Kind::malformedFile, "fewer than the 8"},
        {"header past end", rawFile(good, std::string(8, '\0'), 4096), MLXError::Kind::malformedFile,
         "runs past the end"},
        {"offsets out of range", rawFile(R"({"w":{"dtype":"F32","shape":[4],"data_offsets":[0,16]}})", std::string(8, '\0')),
         MLXError::Kind::malformedFile, "claims bytes 0 to 16"},
        {"size mismatch", rawFile(R"({"w":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})", std::string(8, '\0')),
         MLXError::Kind::malformedFile, "needs 12 bytes"},
        {"reversed offsets", rawFile(R"({"w":{"dtype":"F32","shape":[0],"data_offsets":[8,0]}})", std::string(8, '\0')),
         MLXError::Kind::malformedFile, "claims bytes 8 to 0"},
        {"unknown dtype", rawFile(R"({"w":{"dtype":"F64","shape":[1],"data_offsets":[0,8]}})", std::string(8, '\0')),
         MLXError::Kind::unsupportedType, "element type F64"},
        {"not json", rawFile("{nope", ""), MLXError::Kind::malformedFile, "not a JSON object"},
        {"negative size", rawFile(R"({"w":{"dtype":"F32","shape":[-1],"data_offsets":[0,0]}})", ""),
         MLXError::Kind::malformedFile, "invalid size"},
        {"no offsets", rawFile(R"({"w":{"dtype":"F32","shape":[1]}})", ""), MLXError::Kind::malformedFile,
         "data_offsets"},
        {"bad metadata", rawFile(R"({"__metadata__":{"n":1}})", ""), MLXError::Kind::malformedFile, "not text"},
    };
    for (const auto& c : cases) {
        const auto path = dir / "bad.safetensors";
        testsupport::writeFile(path, c.bytes);
        try {
            loadSafetensors(path);
            ADD_FAILURE() << c.name << ": was accepted";
        } catch (const MLXError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.words), std::string::npos) << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << c.name;
        }
    }
    EXPECT_THROW(loadSafetensors(dir / "missing.safetensors"), MLXError);
}
