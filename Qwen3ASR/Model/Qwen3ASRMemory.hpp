#pragma once

#include <cstdint>
#include <string>

namespace qwen3asr::Qwen3ASRMemory {

struct Snapshot {
    std::uint64_t active = 0;
    std::uint64_t cache = 0;
    std::uint64_t peak = 0;
};

Snapshot take();
// "[Qwen3ASR][mem] <label>: active=<n> MB cache=<n> MB peak=<n> MB", in MiB.
std::string formatSnapshot(const Snapshot& snapshot, const std::string& label);
// The five-line warning about the 1.7B model on a machine under 24 GiB, to standard error.
void emitLargeRAMWarning(std::uint64_t physicalMemoryBytes);
std::string largeRAMWarning(std::uint64_t physicalMemoryBytes);

}  // namespace qwen3asr::Qwen3ASRMemory
