#pragma once

#include <cstdint>
#include <string>

// The process's resident memory as the kernel counts it, and one model's share
// of it against the goal: resident memory within 1.5 times the model's fp16
// weight size plus the working set of one window. Weights read where their
// mapped file holds them count once, as the file's pages; a second copy in
// floats or a cache kept past a prediction shows as more.
namespace bench {

struct ResidentMemory {
    std::int64_t residentBytes = 0;  // VmRSS
    std::int64_t peakBytes = 0;      // VmHWM, since start or the last restart
};

ResidentMemory residentMemory();

// Watches one model: created before it loads, told when loading is done, then
// asked for the figures after its predictions. Stops the benchmark where the
// kernel cannot restart the peak (writing 5 to /proc/self/clear_refs).
class ModelMemory {
public:
    ModelMemory();
    void loaded();
    // Prints what loading and the predictions added to the resident memory of
    // before loading, against 1.5 × `fp16WeightBytes` + `windowBytes`.
    void print(const std::string& model, double fp16WeightBytes, double windowBytes) const;

private:
    ResidentMemory before_, loaded_;
};

}  // namespace bench
