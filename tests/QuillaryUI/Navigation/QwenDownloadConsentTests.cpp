#include "QuillaryUI/Navigation/QwenDownloadConsent.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "Platform/UserDefaults/UserDefaults.hpp"
#include "QuillaryQwen/QwenTranscriber.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

ModelProvisioner fakeModel(std::string label, bool cached) {
    ModelProvisioner provisioner;
    provisioner.engineLabel = std::move(label);
    provisioner.sizeGB = 1.46;
    provisioner.isCached = [cached] { return cached; };
    return provisioner;
}

TEST(QwenDownloadConsentTest, OnlyAnUncachedQwenModelNeedsADownload) {
    std::vector<std::string> asked;
    auto make = [&](bool cached) {
        return [&asked, cached](const std::string& modelId) {
            asked.push_back(modelId);
            return fakeModel("Qwen3-ASR", cached);
        };
    };
    for (const char* engine : {"auto", "whisper", "parakeet", "Qwen", "espeak"}) {
        Settings settings;
        settings.transcriptionEngine = engine;
        EXPECT_FALSE(QwenDownloadConsent::provisionerIfNeeded(settings, ChipTier::intel, 16, make(false))) << engine;
    }
    EXPECT_TRUE(asked.empty()) << "no other engine looks at the Qwen3 model";
    Settings qwen;
    qwen.transcriptionEngine = "qwen";
    qwen.qwenModel = "0.6B-8bit";
    EXPECT_FALSE(QwenDownloadConsent::provisionerIfNeeded(qwen, ChipTier::intel, 16, make(true)));
    const auto needed = QwenDownloadConsent::provisionerIfNeeded(qwen, ChipTier::intel, 16, make(false));
    ASSERT_TRUE(needed);
    EXPECT_EQ(needed->engineLabel, "Qwen3-ASR");
    EXPECT_EQ(asked.back(), qwen::QwenTranscriber::modelIdForVariant("0.6B-8bit"));
}

struct Harness {
    testsupport::TempDir folder;
    platform::userdefaults::UserDefaults defaults{folder / "defaults.json"};
    QWidget window;
    std::vector<std::string> downloads;
    QwenDownloadConsent consent{defaults, [this](ModelProvisioner p) { downloads.push_back(p.engineLabel); }, &window};

    QAbstractButton* button(const QString& text) const {
        for (QAbstractButton* candidate : consent.alert()->buttons()) {
            if (candidate->text() == text) return candidate;
        }
        return nullptr;
    }
};

TEST(QwenDownloadConsentTest, TheAlertNamesTheModelAndDownloadIsRemembered) {
    Harness h;
    h.window.show();
    h.consent.ask(fakeModel("Qwen3-ASR 0.6B-8bit", false));
    ASSERT_TRUE(h.consent.alert());
    EXPECT_EQ(h.consent.alert()->text(), "Download Qwen3-ASR 0.6B-8bit?");
    EXPECT_EQ(h.consent.alert()->informativeText(),
              "The Qwen3-ASR 0.6B-8bit model needs about 1.5 GB. It downloads in the background — pending episodes "
              "transcribe once it's ready.");
    EXPECT_EQ(h.consent.alert()->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(h.button("Download"));
    QTest::mouseClick(h.button("Download"), Qt::LeftButton);
    EXPECT_EQ(h.downloads, std::vector<std::string>{"Qwen3-ASR 0.6B-8bit"});
    EXPECT_TRUE(h.consent.consented());
    EXPECT_TRUE(h.consent.pendingProvisioner());
}

TEST(QwenDownloadConsentTest, NotNowLeavesTheConsentForTheNextLaunch) {
    Harness h;
    h.window.show();
    h.consent.ask(fakeModel("Qwen3-ASR 1.7B-8bit", false));
    QTest::mouseClick(h.button("Not now"), Qt::LeftButton);
    EXPECT_TRUE(h.downloads.empty());
    EXPECT_FALSE(h.consent.consented());
    EXPECT_FALSE(h.defaults.boolValue(QwenDownloadConsent::consentedKey));
    EXPECT_EQ(QwenDownloadConsent::title(std::nullopt), "Download transcription model?");
    EXPECT_EQ(QwenDownloadConsent::message(std::nullopt),
              "The  model needs about 0.0 GB. It downloads in the background — pending episodes transcribe once it's "
              "ready.");
}

}  // namespace
}  // namespace quillary::ui
