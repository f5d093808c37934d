#pragma once

#include <cstddef>
#include <cstdint>

// Centroid-method hierarchical clustering of `count` points of `dimension`
// values (row-major) into `count` − 1 merges. Row k of `dendrogram` is
// (smaller id, larger id, centroid distance, members of the new node), the
// new node taking id `count` + k. Returns 0 on success (also for fewer than
// two points, writing nothing); 1 for a null pointer or a zero dimension;
// 2 for a count or dimension of 2^31 or more; 3 when `dendrogramLength` is
// below 4 × (count − 1); 4 when memory ran out; 5 for a NaN distance or other
// library failure; 255 for anything else. On failure `dendrogram` is left
// untouched.
extern "C" std::uint32_t compute_centroid_linkage(const double* data, std::size_t count, std::size_t dimension,
                                                  double* dendrogram, std::size_t dendrogramLength);
