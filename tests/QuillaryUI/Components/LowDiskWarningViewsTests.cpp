#include <filesystem>
#include <mutex>

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>

#include "QuillaryUI/Components/LowDiskFormat.hpp"
#include "QuillaryUI/Components/LowDiskPersistentStrip.hpp"
#include "QuillaryUI/Components/LowDiskWarningHUD.hpp"
#include "QuillaryUI/Components/LowDiskWarningModalCard.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SymbolView.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"
#include "tests/QuillaryUI/LiveDataFixture.hpp"

namespace quillary::ui {
namespace {
using testing::LiveDataTest;

constexpr std::int64_t GB = 1'000'000'000;

class LowDiskWarningViewsTest : public LiveDataTest {
protected:
    LowDiskWarningViewsTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A done episode whose media file holds `mediaBytes`, and `free` bytes on the disk.
    std::unique_ptr<LowDiskWarningController> controller(std::int64_t free, std::int64_t mediaBytes) {
        if (mediaBytes > 0) {
            const auto media = Paths::mediaDir() / "show" / "a.mp3";
            testsupport::writeFile(media, std::string(std::size_t(mediaBytes), 'x'));
            Episode done = episode("a", "show", "done");
            done.mp3Path = media.string();
            addEpisodes({done});
        }
        freeBytes = free;
        Settings settings;  // 5 and 2
        auto made = std::make_unique<LowDiskWarningController>(settings, [this] { return std::optional(freeBytes); });
        bool done = false;
        made->evaluate([&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return made;
    }

    static std::vector<std::string> visibleTexts(QWidget& view) {
        view.adjustSize();
        view.show();
        std::vector<std::string> texts;
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) texts.push_back(label->text().toStdString());
        }
        return texts;
    }
    static PrimaryButton* cleanUpButton(QWidget& view) {
        for (auto* button : view.findChildren<PrimaryButton*>()) {
            if (button->isVisible()) return button;
        }
        return nullptr;
    }

    // For looking at, next to the component gallery.
    static void saveSnapshot(QWidget& view, const char* name) {
        std::filesystem::create_directories(QUILLARY_UI_SNAPSHOT_DIR);
        view.grab().save(QString::fromStdString((std::filesystem::path(QUILLARY_UI_SNAPSHOT_DIR) / name).string()));
    }

    std::int64_t freeBytes = 0;
};

TEST_F(LowDiskWarningViewsTest, HUDOffersTheCleanUpWhenItWouldBeEnough) {
    auto warning = controller(5 * GB - 3000, 4000);
    LowDiskWarningHUD hud(*warning, {}, {});
    const std::vector<std::string> texts = visibleTexts(hud);
    EXPECT_EQ(texts.at(0), "Your computer is running out of disk space — 5 GB free.");
    EXPECT_EQ(texts.at(1), "Quillary can free 0 MB by deleting 1 already-transcribed media files. Your transcripts stay.");
    ASSERT_NE(cleanUpButton(hud), nullptr);
    EXPECT_EQ(cleanUpButton(hud)->label().toStdString(), "Clean up now");
    EXPECT_EQ(texts.size(), 2u);  // no blocker note
    saveSnapshot(hud, "low-disk-hud.png");
}

TEST_F(LowDiskWarningViewsTest, NotEnoughShowsTheShortfallAndNoButton) {
    auto warning = controller(GB, 2'500'000);
    LowDiskWarningModalCard card(*warning, {}, {});
    const std::vector<std::string> texts = visibleTexts(card);
    EXPECT_EQ(texts.at(0), "Almost out of disk space");
    EXPECT_EQ(texts.at(2), "Quillary can only free 2.5 MB, and that isn't enough — you need about 4 GB more than "
                              "that from elsewhere on your computer.");
    EXPECT_EQ(cleanUpButton(card), nullptr);
    saveSnapshot(card, "low-disk-card.png");
}

TEST_F(LowDiskWarningViewsTest, NothingReclaimableSaysSoAndBlockersAreNamed) {
    store().meta().setMeta(AutomationStatus::metaKey, R"({"lastSkipReasons":["ok","onBattery","lowPowerMode"]})");
    auto warning = controller(GB, 0);
    LowDiskWarningHUD hud(*warning, {}, {});
    const std::vector<std::string> texts = visibleTexts(hud);
    EXPECT_EQ(texts.at(1),
              "Quillary has nothing of its own left to delete — the space has to come from elsewhere on your computer.");
    EXPECT_EQ(texts.at(2), "Even with free space, automatic fetching won't run right now: your computer is running "
                              "on battery and power saving is on.");
    EXPECT_EQ(cleanUpButton(hud), nullptr);
}

TEST_F(LowDiskWarningViewsTest, HeadlineSizeFollowsTheForm) {
    auto warning = controller(GB, 0);
    LowDiskWarningHUD hud(*warning, {}, {});
    LowDiskWarningModalCard card(*warning, {}, {});
    auto headline = [](QWidget& view) {
        for (QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text().startsWith("Your computer")) return label->font().pointSizeF();
        }
        return 0.0;
    };
    EXPECT_DOUBLE_EQ(headline(hud), ZezudFont::system(12.5).pointSizeF());
    EXPECT_DOUBLE_EQ(headline(card), ZezudFont::system(14).pointSizeF());
}

TEST_F(LowDiskWarningViewsTest, CleaningShowsItsCaptionAndTheCloseButtonDismisses) {
    auto warning = controller(5 * GB - 3000, 4000);
    LowDiskWarningHUD hud(*warning, {}, {});
    visibleTexts(hud);
    bool cleaned = false;
    warning->cleanUp([&] { cleaned = true; });
    ASSERT_NE(cleanUpButton(hud), nullptr);
    EXPECT_EQ(cleanUpButton(hud)->label().toStdString(), "Cleaning up…");
    EXPECT_FALSE(cleanUpButton(hud)->isEnabled());
    ASSERT_TRUE(waitFor([&] { return cleaned; }));
    for (auto* button : hud.findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == "Dismiss") button->click();
    }
    EXPECT_TRUE(warning->dismissed());
}

TEST_F(LowDiskWarningViewsTest, StripFollowsTheStage) {
    struct Case {
        std::int64_t free;
        bool visible;
        const char* icon;
    };
    for (const Case& test : {Case{10 * GB, false, ""}, Case{3 * GB, true, "hudIcon"}, Case{GB, true, "modalIcon"}}) {
        auto warning = controller(test.free, 0);
        QWidget host;
        auto* strip = new LowDiskPersistentStrip(*warning, {}, {}, &host);
        host.show();
        EXPECT_EQ(strip->isVisible(), test.visible) << test.free;
        if (!test.visible) continue;
        EXPECT_TRUE(strip->findChild<SymbolView*>(test.icon)->isVisible());
        EXPECT_EQ(visibleTexts(*strip).at(0), "Low disk space — " + LowDiskFormat::bytes(test.free).toStdString() + " free.");
        EXPECT_EQ(strip->accessibleName(), "Low disk space warning");
    }
}

TEST(LowDiskFormatTest, CleanupOfferSentences) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(LowDiskFormat::cleanupOffer({3'000'000'000, 3, 2'000'000, 2}).toStdString(),
              "Quillary can free 3 GB by deleting 3 already-transcribed media files and emptying its internal trash. "
              "Your transcripts stay.");
    EXPECT_EQ(LowDiskFormat::cleanupOffer({0, 0, 750'000'000, 4}).toStdString(), "Quillary can free 750 MB by emptying its internal trash.");
    EXPECT_EQ(LowDiskFormat::cleanupOffer({2'000'000, 2, 0, 0}).toStdString(),
              "Quillary can free 2 MB by deleting 2 already-transcribed media files. Your transcripts stay.");
    EXPECT_EQ(LowDiskFormat::drainBlockerLabel(AutomationSkipReason::ok), std::nullopt);
    EXPECT_EQ(LowDiskFormat::bytes(500'000).toStdString(), "0.5 MB");
    EXPECT_EQ(LowDiskFormat::bytes(2'000'000'000'000).toStdString(), "2,000 GB");
}

}  // namespace
}  // namespace quillary::ui
