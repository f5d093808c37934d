#pragma once

#include <cstdint>

namespace platform::mlx::kernels {

// The inner loops of the quantized product, vectorised with Highway for the
// best instruction set the CPU has (chosen at first call).
//
// They read each packed word once per value it holds, a vector of words at
// a time, and so visit values in chunk order: the words of a row are taken
// `kChunkWords` at a time (the last chunk of a row holds the rest, a multiple
// of four words), and within a chunk value e of every word comes before
// value e + 1. x is rearranged into the same order once per call, which
// leaves every dot product unchanged.
constexpr int kChunkWords = 16;

// rows × columns values of x, row-major, into chunk order.
void toChunkOrder(const float* x, std::int64_t rows, std::int64_t columns, int bits, float* out);

// The same, each value e of a word but the last multiplied by 2^(−bits·e):
// packedProduct reads value e where it sits in the word, as level · 2^(bits·e).
void toProductOrder(const float* x, std::int64_t rows, std::int64_t columns, int bits, float* out);

// How a table of per-group scales or biases stores its numbers.
enum class TableType { float32, float16, bfloat16 };

struct GroupTable {
    const void* data = nullptr;
    TableType type = TableType::float32;
};

// `count` numbers of a table from `offset` on, as floats.
void loadGroupTable(const GroupTable& table, std::int64_t offset, std::int64_t count, float* out);

// A packed matrix W [outputs × columns] with its group scales and biases.
struct PackedMatrix {
    const std::uint32_t* words = nullptr;
    std::int64_t columns = 0;  // values per row
    GroupTable scales;
    GroupTable biases;
    int bits = 4;
    int groupSize = 64;
    std::int64_t outputs = 0;  // rows of W
};

// out[m · ldo + n] = Σ_k W[n, k] · x[m, k] for m < rows and n in
// [first, last). x is in product order (toProductOrder); groupSums[m · groups + g] is the
// sum of row m's values in group g.
void packedProduct(const PackedMatrix& w, std::int64_t first, std::int64_t last, const float* x,
                   const float* groupSums, std::int64_t rows, float* out, std::int64_t ldo);

// Rows [first, last) of W dequantized in chunk order, one after another.
void dequantizeChunkOrder(const PackedMatrix& w, std::int64_t first, std::int64_t last, float* out);

}  // namespace platform::mlx::kernels
