#include "QuillaryCore/Tools/ModelProvisioner.hpp"

#include <gtest/gtest.h>

#include "Platform/Crypto/Sha256.hpp"
#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "QuillaryCore/Tools/ModelPins.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

namespace {

std::vector<std::string> progressPercents(const std::string& engine) {
    std::vector<std::string> found;
    for (const LogLine& line : LogStore::shared().snapshot()) {
        if (line.message != "Model download progress" || line.context.front().second != engine) continue;
        found.push_back(line.context.back().second);
    }
    return found;
}

ModelProvisioner plan(const std::string& label, std::function<void(const ModelProvisioner::Progress&)> download) {
    return ModelProvisioner{label, 1.25, [] { return false; },
                            [download](const ModelProvisioner::Progress& report, std::stop_token) { download(report); },
                            {}};
}

}  // namespace

TEST(ModelPins, VerifyAgainstOptionalDigests) {
    testsupport::TempDir dir;
    auto file = dir / "weights.safetensors";
    testsupport::writeFile(file, "weights");
    std::string upper = platform::crypto::sha256Hex("weights");
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE((Pin{"o/r", std::nullopt, upper}).verify(file));
    EXPECT_FALSE((Pin{"o/r", std::nullopt, std::string(64, '0')}).verify(file));
    EXPECT_TRUE((Pin{"o/r", std::nullopt, std::nullopt}).verify(dir / "missing"));
    EXPECT_FALSE((Pin{"o/r", std::nullopt, upper}).verify(dir / "missing"));
    EXPECT_FALSE(ModelPins::anyPinned());
    EXPECT_EQ(ModelPins::qwen().size(), 3u);
    EXPECT_EQ(ModelPins::qwen().at("0.6B-8bit").repo, "Brennholt/Qwen3-ASR-0.6B-MLX-8bit");
}

TEST(ModelProvisioner, ClampsEveryReportAndLogsQuarters) {
    std::vector<double> seen;
    auto provisioner = plan("quarters", [](const ModelProvisioner::Progress& report) {
        for (double f : {-0.2, 0.1, 0.24, 0.25, 0.9, 1.3}) report(f);
    });
    EXPECT_EQ(provisioner.provision([&](double f) { seen.push_back(f); }), ProvisioningState::ready());
    EXPECT_EQ(seen, (std::vector<double>{0, 0.1, 0.24, 0.25, 0.9, 1}));
    EXPECT_EQ(progressPercents("quarters"), (std::vector<std::string>{"0", "25", "90", "100"}));
}

TEST(ModelProvisioner, CachedCancelledFailedAndUnverified) {
    std::vector<double> seen;
    ModelProvisioner cached{"cached", 1, [] { return true; }, [](const auto&, std::stop_token) { FAIL(); }, {}};
    EXPECT_EQ(cached.provision([&](double f) { seen.push_back(f); }), ProvisioningState::ready());
    EXPECT_EQ(seen, std::vector<double>{1.0});

    EXPECT_EQ(plan("c", [](const auto&) { throw platform::concurrency::CancelledError(); }).provision({}), ProvisioningState::idle());
    EXPECT_EQ(plan("f", [](const auto&) { throw std::runtime_error("hub unreachable"); }).provision({}),
              ProvisioningState::failed("hub unreachable"));

    auto corrupt = plan("v", [](const auto&) {});
    corrupt.verify = [] { return false; };
    EXPECT_EQ(corrupt.provision({}).kind, ProvisioningState::Kind::failed);
}
