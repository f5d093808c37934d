#include "TidewaterAudio/CentroidLinkage/CentroidLinkage.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <utility>
#include <vector>

// The generic clustering scheme for vector data: no pairwise matrix, each node
// keeps its nearest smaller active node as a lower bound in a min-heap, and a
// bound is recomputed only when its candidate has been merged away. Node ids
// are 64-bit here so that counts near 2^31 cannot overflow 2N.
namespace {

using NodeId = std::int64_t;

struct nan_error {};

// Points and the centroids of the merged nodes.
class CentroidDissimilarity {
public:
    CentroidDissimilarity(const double* points, NodeId dimension, NodeId count)
        : points_(points),
          dimension_(dimension),
          count_(count),
          centroids_(static_cast<std::size_t>((count - 1) * dimension), 0.0),
          members_(static_cast<std::size_t>(2 * count - 1), 0) {
        for (NodeId i = 0; i < count; ++i) members_[i] = 1;
    }

    double squaredDistance(NodeId a, NodeId b) const {
        const double* pa = point(a);
        const double* pb = point(b);
        double sum = 0.0;
        for (NodeId k = 0; k < dimension_; ++k) {
            const double difference = pa[k] - pb[k];
            sum = std::fma(difference, difference, sum);
        }
        if (std::isnan(sum)) throw nan_error{};
        return sum;
    }

    void merge(NodeId first, NodeId second, NodeId created) {
        const double m1 = static_cast<double>(members_[first]);
        const double m2 = static_cast<double>(members_[second]);
        const double* c1 = point(first);
        const double* c2 = point(second);
        double* centroid = centroids_.data() + (created - count_) * dimension_;
        for (NodeId k = 0; k < dimension_; ++k) centroid[k] = std::fma(c1[k], m1, c2[k] * m2) / (m1 + m2);
        members_[created] = members_[first] + members_[second];
    }

private:
    const double* point(NodeId id) const {
        return id < count_ ? points_ + id * dimension_ : centroids_.data() + (id - count_) * dimension_;
    }

    const double* points_;
    NodeId dimension_;
    NodeId count_;
    std::vector<double> centroids_;
    std::vector<NodeId> members_;
};

// Ids 0 … 2N − 2 in increasing order; a successor of 0 marks a removed id.
class ActiveNodes {
public:
    explicit ActiveNodes(NodeId count)
        : successor_(static_cast<std::size_t>(2 * count)), predecessor_(static_cast<std::size_t>(2 * count)) {
        for (NodeId i = 0; i + 1 < 2 * count; ++i) {
            successor_[i] = i + 1;
            predecessor_[i + 1] = i;
        }
    }

    NodeId start() const { return start_; }
    NodeId next(NodeId id) const { return successor_[id]; }
    bool isActive(NodeId id) const { return successor_[id] != 0; }

    void remove(NodeId id) {
        if (id == start_) {
            start_ = successor_[id];
        } else {
            successor_[predecessor_[id]] = successor_[id];
            predecessor_[successor_[id]] = predecessor_[id];
        }
        successor_[id] = 0;
    }

private:
    NodeId start_ = 0;
    std::vector<NodeId> successor_;
    std::vector<NodeId> predecessor_;
};

// A min-heap of node ids ordered by the bounds array it borrows.
class binary_min_heap {
public:
    binary_min_heap(std::vector<double>& values, NodeId count)
        : values_(values),
          size_(count - 1),
          position_(static_cast<std::size_t>(count - 1)),
          reverse_(static_cast<std::size_t>(2 * count - 2)) {
        for (NodeId k = 0; k < count - 1; ++k) {
            position_[k] = k + 1;
            reverse_[k + 1] = k;
        }
    }

    void build() {
        for (NodeId p = size_ / 2 - 1; p >= 0; --p) siftDown(p);
    }

    NodeId top() const { return position_[0]; }

    // Only for a bound that did not decrease.
    void raise(NodeId node, double value) {
        values_[node] = value;
        siftDown(reverse_[node]);
    }

    void remove(NodeId node) {
        --size_;
        const NodeId moved = position_[size_];
        const NodeId at = reverse_[node];
        reverse_[moved] = at;
        position_[at] = moved;
        if (values_[moved] <= values_[node]) {
            siftUp(at);
        } else {
            siftDown(at);
        }
    }

    void replace(NodeId oldNode, NodeId newNode, double value) {
        const NodeId at = reverse_[oldNode];
        reverse_[newNode] = at;
        position_[at] = newNode;
        values_[newNode] = value;
        if (value <= values_[oldNode]) {
            siftUp(at);
        } else {
            siftDown(at);
        }
    }

private:
    double value(NodeId p) const { return values_[position_[p]]; }

    void swap(NodeId p, NodeId q) {
        std::swap(position_[p], position_[q]);
        reverse_[position_[p]] = p;
        reverse_[position_[q]] = q;
    }

    void siftDown(NodeId p) {
        for (;;) {
            NodeId c = 2 * p + 1;
            if (c >= size_) return;
            if (value(c) >= value(p)) {
                ++c;
                if (c >= size_ || value(c) >= value(p)) return;
            } else if (c + 1 < size_ && value(c + 1) < value(c)) {
                ++c;
            }
            swap(p, c);
            p = c;
        }
    }

    void siftUp(NodeId p) {
        while (p > 0 && value(p) < value((p - 1) / 2)) {
            swap(p, (p - 1) / 2);
            p = (p - 1) / 2;
        }
    }

    std::vector<double>& values_;
    NodeId size_;
    std::vector<NodeId> position_;
    std::vector<NodeId> reverse_;
};

struct Merge {
    NodeId first;
    NodeId second;
    double distance;
};

class CentroidLinkage {
public:
    CentroidLinkage(const double* data, NodeId count, NodeId dimension)
        : count_(count),
          geometry_(data, dimension, count),
          candidate_(static_cast<std::size_t>(2 * count - 2)),
          bound_(static_cast<std::size_t>(2 * count - 2)),
          active_(count),
          heap_(bound_, count) {
        merges_.reserve(static_cast<std::size_t>(count - 1));
    }

    std::vector<Merge> run() {
        findInitialCandidates();
        heap_.build();
        for (NodeId created = count_; created <= 2 * count_ - 2; ++created) mergeClosestPair(created);
        for (Merge& merge : merges_) merge.distance = std::sqrt(merge.distance);
        return std::move(merges_);
    }

private:
    void findInitialCandidates() {
        for (NodeId i = 1; i < count_; ++i) {
            NodeId best = 0;
            double bestDistance = geometry_.squaredDistance(i, 0);
            for (NodeId j = 1; j < i; ++j) {
                const double distance = geometry_.squaredDistance(i, j);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = j;
                }
            }
            candidate_[i] = best;
            bound_[i] = bestDistance;
        }
    }

    // The nearest active node of smaller id, ties to the smallest id.
    std::pair<NodeId, double> nearestSmallerActive(NodeId node) const {
        NodeId best = active_.start();
        double bestDistance = geometry_.squaredDistance(node, best);
        for (NodeId j = active_.next(best); j < node; j = active_.next(j)) {
            const double distance = geometry_.squaredDistance(node, j);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        return {best, bestDistance};
    }

    void mergeClosestPair(NodeId created) {
        NodeId first = heap_.top();
        while (!active_.isActive(candidate_[first])) {
            const auto [best, distance] = nearestSmallerActive(first);
            candidate_[first] = best;
            heap_.raise(first, distance);
            first = heap_.top();
        }
        const NodeId second = candidate_[first];
        active_.remove(first);
        active_.remove(second);
        merges_.push_back({first, second, bound_[first]});
        if (created == 2 * count_ - 2) return;

        geometry_.merge(first, second, created);
        const auto [best, distance] = nearestSmallerActive(created);
        candidate_[created] = best;
        // The heap holds the created active ids except the start.
        heap_.remove(second < active_.start() ? active_.start() : second);
        heap_.replace(first, created, distance);
    }

    NodeId count_;
    CentroidDissimilarity geometry_;
    std::vector<NodeId> candidate_;
    std::vector<double> bound_;
    ActiveNodes active_;
    binary_min_heap heap_;
    std::vector<Merge> merges_;
};

void writeDendrogram(const std::vector<Merge>& merges, NodeId count, double* dendrogram) {
    auto size = [&](NodeId id) { return id < count ? 1.0 : dendrogram[(id - count) * 4 + 3]; };
    for (std::size_t k = 0; k < merges.size(); ++k) {
        const Merge& merge = merges[k];
        double* row = dendrogram + k * 4;
        row[0] = static_cast<double>(std::min(merge.first, merge.second));
        row[1] = static_cast<double>(std::max(merge.first, merge.second));
        row[2] = merge.distance;
        row[3] = size(merge.first) + size(merge.second);
    }
}

}  // namespace

extern "C" std::uint32_t compute_centroid_linkage(const double* data, std::size_t count, std::size_t dimension,
                                                  double* dendrogram, std::size_t dendrogramLength) {
    constexpr std::size_t idLimit = std::size_t{1} << 31;
    if (data == nullptr || dendrogram == nullptr) return 1;
    if (count == 0) return 0;
    if (dimension == 0) return 1;
    if (count >= idLimit || dimension >= idLimit) return 2;
    if (dendrogramLength < 4 * (count - 1)) return 3;
    if (count == 1) return 0;
    try {
        CentroidLinkage linkage(data, static_cast<NodeId>(count), static_cast<NodeId>(dimension));
        const std::vector<Merge> merges = linkage.run();
        writeDendrogram(merges, static_cast<NodeId>(count), dendrogram);
        return 0;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const nan_error&) {
        return 5;
    } catch (const std::exception&) {
        return 5;
    } catch (...) {
        return 255;
    }
}
