#include "tests/TidewaterAudio/CentroidLinkage/LinkageReference.hpp"

#include <map>
#include <random>

#include "tests/TestSupport/TempDir.hpp"
#include "tests/TidewaterAudio/Shared/AudioTestSupport.hpp"

namespace linkagetests {

Points clusteredPoints(std::uint32_t seed, int groups, int perGroup, int dimension, double spread) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Points centres(static_cast<std::size_t>(groups), std::vector<double>(static_cast<std::size_t>(dimension)));
    for (auto& centre : centres) {
        for (double& value : centre) value = normal(generator);
    }
    Points points;
    for (int member = 0; member < perGroup; ++member) {
        for (const auto& centre : centres) {
            std::vector<double> point = centre;
            for (double& value : point) value += spread * normal(generator);
            points.push_back(point);
        }
    }
    return points;
}

nlohmann::json scipyReference(const nlohmann::json& cases) {
    testsupport::TempDir folder;
    testsupport::writeFile(folder / "cases.json", cases.dump());
    const std::string script = std::string(QUILLARY_SOURCE_DIR) + "/tests/TidewaterAudio/CentroidLinkage/linkage_reference.py";
    audiotests::run("/usr/bin/python3 '" + script + "' '" + folder.path().string() + "'");
    return nlohmann::json::parse(testsupport::readFile(folder / "linkage.json"));
}

bool samePartition(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    if (a.size() != b.size()) return false;
    std::map<std::int64_t, std::int64_t> forward, backward;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto [f, fNew] = forward.try_emplace(a[i], b[i]);
        const auto [r, rNew] = backward.try_emplace(b[i], a[i]);
        if (f->second != b[i] || r->second != a[i]) return false;
    }
    return true;
}

}  // namespace linkagetests
