#include "TidewaterAudio/CentroidLinkage/CentroidLinkage.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/TidewaterAudio/CentroidLinkage/LinkageReference.hpp"

namespace {

using Rows = std::vector<std::vector<double>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double untouched = -7.0;

std::vector<double> flatten(const Rows& points) {
    std::vector<double> flat;
    for (const auto& row : points) flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

Rows linkageOf(const Rows& points) {
    const std::vector<double> data = flatten(points);
    const std::size_t n = points.size();
    std::vector<double> dendrogram(4 * (n - 1), untouched);
    EXPECT_EQ(compute_centroid_linkage(data.data(), n, points.front().size(), dendrogram.data(), dendrogram.size()), 0u);
    Rows rows;
    for (std::size_t k = 0; k + 1 < n; ++k) rows.emplace_back(dendrogram.begin() + 4 * k, dendrogram.begin() + 4 * k + 4);
    return rows;
}

struct StatusCase {
    std::string name;
    Rows points;
    bool nullData;
    bool nullDendrogram;
    std::size_t count;
    std::size_t dimension;
    std::size_t length;
    std::uint32_t status;
};

TEST(CentroidLinkageTest, RefusedInputGivesItsStatusAndLeavesTheDendrogramAlone) {
    const std::size_t big = std::size_t{1} << 31;
    const std::vector<StatusCase> cases = {
        {"null data even with no points", {{0.0}}, true, false, 0, 1, 4, 1},
        {"null dendrogram", {{0.0}, {1.0}}, false, true, 2, 1, 4, 1},
        {"no points", {{0.0}}, false, false, 0, 1, 0, 0},
        {"no dimensions", {{0.0}, {1.0}}, false, false, 2, 0, 4, 1},
        {"count of 2^31", {{0.0}, {1.0}}, false, false, big, 1, 4, 2},
        {"dimension of 2^31", {{0.0}, {1.0}}, false, false, 2, big, 4, 2},
        {"one value short", {{0.0}, {1.0}, {3.0}}, false, false, 3, 1, 7, 3},
        {"one point", {{0.5}}, false, false, 1, 1, 0, 0},
        {"NaN coordinate", {{0.0, 1.0}, {1.0, nan}, {2.0, 2.0}}, false, false, 3, 2, 8, 5},
        {"two infinities", {{inf}, {inf}}, false, false, 2, 1, 4, 5},
    };
    for (const StatusCase& c : cases) {
        const std::vector<double> data = flatten(c.points);
        std::vector<double> dendrogram(8, untouched);
        const std::uint32_t status = compute_centroid_linkage(c.nullData ? nullptr : data.data(), c.count, c.dimension,
                                                              c.nullDendrogram ? nullptr : dendrogram.data(), c.length);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(dendrogram, std::vector<double>(8, untouched)) << c.name;
    }
}

TEST(CentroidLinkageTest, WorkedDendrograms) {
    const struct {
        std::string name;
        Rows points;
        Rows rows;
    } cases[] = {
        {"two points", {{0.0, 0.0}, {3.0, 4.0}}, {{0, 1, 5, 2}}},
        {"a line at 0, 1 and 3: the centroid of node 3 is 0.5", {{0.0}, {1.0}, {3.0}}, {{0, 1, 1, 2}, {2, 3, 2.5, 3}}},
        {"identical points keep the earliest ids",
         {{1.0, 2.0}, {1.0, 2.0}, {1.0, 2.0}, {1.0, 2.0}},
         {{0, 1, 0, 2}, {2, 4, 0, 3}, {3, 5, 0, 4}}},
        {"an inversion stays in merge order", {{0.0, 0.0}, {2.0, 0.0}, {1.0, 1.75}}, {{0, 1, 2, 2}, {2, 3, 1.75, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(linkageOf(c.points), c.rows) << c.name;
}

TEST(CentroidLinkageTest, TheExactCapacityIsEnough) {
    const std::vector<double> data = {0.0, 1.0, 3.0};
    std::vector<double> dendrogram(8, untouched);
    ASSERT_EQ(compute_centroid_linkage(data.data(), 3, 1, dendrogram.data(), 8), 0u);
    EXPECT_EQ(dendrogram[6], 2.5);
}

TEST(CentroidLinkageTest, MatchesScipyOnClusteredAndScatteredPoints) {
    const std::vector<linkagetests::Points> sets = {
        linkagetests::clusteredPoints(1, 1, 3, 2, 1.0),   linkagetests::clusteredPoints(2, 3, 4, 8, 0.1),
        linkagetests::clusteredPoints(3, 5, 12, 16, 0.3), linkagetests::clusteredPoints(4, 1, 120, 4, 1.0),
        linkagetests::clusteredPoints(5, 8, 25, 32, 0.5),
    };
    nlohmann::json cases = nlohmann::json::array();
    for (const auto& points : sets) cases.push_back({{"points", points}});
    const nlohmann::json reference = linkagetests::scipyReference(cases);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const Rows ours = linkageOf(sets[s]);
        const auto expected = reference[s]["linkage"].get<Rows>();
        ASSERT_EQ(ours.size(), expected.size()) << "set " << s;
        for (std::size_t k = 0; k < ours.size(); ++k) {
            EXPECT_EQ(ours[k][0], expected[k][0]) << "set " << s << " row " << k;
            EXPECT_EQ(ours[k][1], expected[k][1]) << "set " << s << " row " << k;
            EXPECT_NEAR(ours[k][2], expected[k][2], 1e-9 * std::max(1.0, expected[k][2])) << "set " << s << " row " << k;
            EXPECT_EQ(ours[k][3], expected[k][3]) << "set " << s << " row " << k;
        }
    }
}

}  // namespace
