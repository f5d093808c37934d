#include <gtest/gtest.h>

#include "QuillaryUI/Components/EpisodeStatusUI.hpp"
#include "QuillaryUI/Components/SourceBadge.hpp"
#include "QuillaryUI/Components/SourceKind.hpp"
#include "QuillaryUI/Components/StatusPill.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

struct StatusCase {
    const char* raw;
    EpisodeStatusUI status;
    const char* label;
    const DynamicColor& (*foreground)();
};

TEST(EpisodeStatusUITest, EveryStoredTextMapsToItsPill) {
    const StatusCase cases[] = {
        {"done", EpisodeStatusUI::done, "Done", Zezud::pillDoneFG},
        {"transcribing", EpisodeStatusUI::transcribing, "Transcribing", Zezud::accent},
        {"downloading", EpisodeStatusUI::downloading, "Downloading", Zezud::accent},
        {"queued", EpisodeStatusUI::queued, "Queued", Zezud::pillIdleFG},
        {"pending", EpisodeStatusUI::pending, "Pending", Zezud::pillIdleFG},
        {"downloaded", EpisodeStatusUI::downloaded, "Downloaded", Zezud::accent},
        {"failed", EpisodeStatusUI::failed, "Failed", Zezud::red},
        {"deferred", EpisodeStatusUI::deferred, "Deferred", Zezud::ink3},
        {"skipped", EpisodeStatusUI::skipped, "Skipped", Zezud::ink3},
        {"paused", EpisodeStatusUI::paused, "Paused", Zezud::ink3},
        {"stale", EpisodeStatusUI::stale, "Stale", Zezud::ink3},
        {"deleted", EpisodeStatusUI::deleted, "Deleted", Zezud::ink3},
        // Unknown, differently cased or empty texts read as pending.
        {"archived-by-newer-version", EpisodeStatusUI::pending, "Pending", Zezud::pillIdleFG},
        {"Done", EpisodeStatusUI::pending, "Pending", Zezud::pillIdleFG},
        {"", EpisodeStatusUI::pending, "Pending", Zezud::pillIdleFG},
    };
    for (const StatusCase& c : cases) {
        const StatusPill pill{std::string_view(c.raw)};
        EXPECT_EQ(pill.status(), c.status) << c.raw;
        EXPECT_EQ(pill.label(), c.label) << c.raw;
        EXPECT_EQ(pill.accessibleName(), c.label) << c.raw;
        EXPECT_EQ(QColor(statusColors(pill.status()).foreground), QColor(c.foreground())) << c.raw;
    }
    EXPECT_EQ(episodeStatusFromRawValue("Done"), std::nullopt);
}

TEST(EpisodeStatusUITest, AFailedCapsuleIsTheDesktopsRedNotTheToken) {
    const QColor fill = statusColors(EpisodeStatusUI::failed).background.resolved(Appearance::light);
    EXPECT_EQ(fill.rgb(), QColor(255, 59, 48).rgb());
    EXPECT_NEAR(fill.alphaF(), 0.12, 1e-3);
}

struct SourceCase {
    const char* raw;
    SourceKind kind;
    const char* label;
    const char* symbol;
};

TEST(SourceKindTest, SourceTextsMapWholeAndWithoutCase) {
    const SourceCase cases[] = {
        {"youtube", SourceKind::youtube, "YouTube", "play.rectangle.fill"},
        {"YouTube", SourceKind::youtube, "YouTube", "play.rectangle.fill"},
        {"YT", SourceKind::youtube, "YouTube", "play.rectangle.fill"},
        {"yt", SourceKind::youtube, "YouTube", "play.rectangle.fill"},
        {"IG", SourceKind::instagram, "Instagram", "camera"},
        {"instagram reels", SourceKind::other, "Other", "link"},
        {"RSS", SourceKind::podcast, "RSS", "dot.radiowaves.up.forward"},
        {"ytdlp", SourceKind::podcast, "RSS", "dot.radiowaves.up.forward"},
        {"podcast", SourceKind::podcast, "RSS", "dot.radiowaves.up.forward"},
        {"generic", SourceKind::other, "Other", "link"},
        {"web", SourceKind::other, "Other", "link"},
        {"", SourceKind::other, "Other", "link"},
        {"spotify", SourceKind::other, "Other", "link"},
    };
    for (const SourceCase& c : cases) {
        const SourceBadge badge{std::string_view(c.raw)};
        EXPECT_EQ(badge.source(), c.kind) << c.raw;
        EXPECT_EQ(badge.label(), c.label) << c.raw;
        EXPECT_EQ(symbolName(badge.source()), c.symbol) << c.raw;
    }
    EXPECT_EQ(sourceKindFromRawValue("yt"), std::nullopt);
    EXPECT_EQ(sourceKindFromRawValue("youtube"), SourceKind::youtube);
}

TEST(SourceKindTest, YouTubeKeepsItsOwnRed) {
    const QColor text = sourceColors(SourceKind::youtube).foreground.resolved(Appearance::dark);
    EXPECT_NEAR(text.redF(), 0.73, 1e-3);
    EXPECT_NEAR(text.greenF(), 0.26, 1e-3);
    EXPECT_NEAR(text.blueF(), 0.20, 1e-3);
    EXPECT_NEAR(sourceColors(SourceKind::youtube).background.resolved(Appearance::light).alphaF(), 0.14, 1e-3);
}

}  // namespace
}  // namespace quillary::ui
