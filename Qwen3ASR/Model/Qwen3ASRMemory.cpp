#include "Qwen3ASR/Model/Qwen3ASRMemory.hpp"

#include <iostream>

#include <fmt/format.h>

#include "Platform/MLX/Memory.hpp"

namespace qwen3asr::Qwen3ASRMemory {

namespace memory = platform::mlx::memory;

namespace {

std::string megabytes(std::uint64_t bytes) { return fmt::format("{:.0f} MB", double(bytes) / 1048576.0); }

}  // namespace

Snapshot take() { return {memory::activeMemory(), memory::cacheMemory(), memory::peakMemory()}; }

std::string formatSnapshot(const Snapshot& snapshot, const std::string& label) {
    return "[Qwen3ASR][mem] " + label + ": active=" + megabytes(snapshot.active) +
           " cache=" + megabytes(snapshot.cache) + " peak=" + megabytes(snapshot.peak);
}

std::string largeRAMWarning(std::uint64_t physicalMemoryBytes) {
    return fmt::format("[Qwen3ASR] Warning: loading 1.7B variant on {:.0f} GB Mac.\n", double(physicalMemoryBytes) / 1073741824.0) +
           "[Qwen3ASR]   The 1.7B model has been observed to swap and stall on <24 GB systems\n"
           "[Qwen3ASR]   when other apps are running. If you see a hang, consider:\n"
           "[Qwen3ASR]     Brennholt/Qwen3-ASR-0.6B-MLX-8bit   (recommended for 8-16 GB)\n"
           "[Qwen3ASR]     Brennholt/Qwen3-ASR-1.7B-MLX-4bit   (smaller, similar quality)\n";
}

void emitLargeRAMWarning(std::uint64_t physicalMemoryBytes) { std::cerr << largeRAMWarning(physicalMemoryBytes); }

}  // namespace qwen3asr::Qwen3ASRMemory
