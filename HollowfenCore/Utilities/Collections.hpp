#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace hollowfen {

// Consecutive batches of `size` elements; the last may be shorter.
template <typename T>
std::vector<std::vector<T>> batched(const std::vector<T>& elements, std::size_t size) {
    if (size == 0) throw std::invalid_argument("Batches need a size of at least 1.");
    std::vector<std::vector<T>> batches;
    for (std::size_t start = 0; start < elements.size(); start += size) {
        auto end = elements.begin() + static_cast<std::ptrdiff_t>(std::min(start + size, elements.size()));
        batches.emplace_back(elements.begin() + static_cast<std::ptrdiff_t>(start), end);
    }
    return batches;
}

// The elements without repeats; the first occurrence keeps its place.
template <typename T>
std::vector<T> orderedSet(const std::vector<T>& elements) {
    std::unordered_set<T> seen;
    std::vector<T> kept;
    for (const T& element : elements) {
        if (seen.insert(element).second) kept.push_back(element);
    }
    return kept;
}

}  // namespace hollowfen
