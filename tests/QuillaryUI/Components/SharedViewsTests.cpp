#include <QTest>
#include <gtest/gtest.h>

#include "QuillaryUI/Components/AppLogoView.hpp"
#include "QuillaryUI/Components/CachedAsyncImage.hpp"
#include "QuillaryUI/Components/EmptyStateView.hpp"
#include "QuillaryUI/Components/FastHelp.hpp"
#include "QuillaryUI/Components/HelpBubble.hpp"
#include "QuillaryUI/Components/ImageCache.hpp"
#include "QuillaryUI/Components/LoadingLibraryView.hpp"
#include "QuillaryUI/Components/ProgressBarView.hpp"
#include "QuillaryUI/Components/StatsBand.hpp"
#include "tests/QuillaryCore/Security/LoopbackPolicy.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"
#include "tests/TestSupport/LoopbackServer.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace quillary::ui {
namespace {

TEST(LoadingLibraryViewTest, ASpinnerUntilTheTotalIsKnownThenAClampedBar) {
    LoadingLibraryView spinner(0.7, 5, 0);
    EXPECT_EQ(spinner.progressBar(), nullptr);
    EXPECT_EQ(spinner.text(), "Loading your library…");
    LoadingLibraryView over(1.5, 3, 2);
    EXPECT_EQ(over.progressBar()->fraction(), 1.0);
    EXPECT_EQ(over.text(), "Loading your library… (3 / 2)");
    EXPECT_EQ(LoadingLibraryView(-0.2, 0, 4).progressBar()->fraction(), 0.0);
    EXPECT_EQ(LoadingLibraryView(std::nan(""), 0, 4).progressBar()->fraction(), 0.0);
}

TEST(EmptyStateViewTest, TheCallToActionIsOptional) {
    EXPECT_FALSE(EmptyStateView("tray", "Nothing here", "Add a show.").hasCallToAction());
    EXPECT_TRUE(EmptyStateView("tray", "Nothing here", "Add a show.", EmptyStateView::CallToAction{"Add", {}})
                    .hasCallToAction());
}

TEST(StatsBandTest, TilesShareTheWidthEquallyAndAnEmptyBandHasNoSize) {
    StatsBand band({{"1", "Episodes"}, {"22", "Transcribed"}, {"333", "Pending"}, {"4", "A"}, {"5", "B"}},
                   StatsBand::Style::compact);
    band.resize(616, band.sizeHint().height());
    const std::vector<QRectF> tiles = band.tileRects();
    ASSERT_EQ(tiles.size(), 5u);
    for (const QRectF& tile : tiles) EXPECT_DOUBLE_EQ(tile.width(), tiles.front().width());
    EXPECT_EQ(StatsBand({}, StatsBand::Style::large).sizeHint(), QSize(0, 0));
}

TEST(AppLogoViewTest, ChoosesTheImageByStyleOrDrawsTheSubstitute) {
    QImage logo(10, 10, QImage::Format_ARGB32);
    QImage mark(20, 10, QImage::Format_ARGB32);
    const BrandAsset both{logo, mark};
    const BrandAsset logoOnly{logo, std::nullopt};
    const BrandAsset markOnly{std::nullopt, mark};
    EXPECT_EQ(AppLogoView(74, AppLogoView::Style::mark, std::nullopt, both).chosenImage()->size(), mark.size());
    EXPECT_EQ(AppLogoView(74, AppLogoView::Style::mark, std::nullopt, logoOnly).chosenImage()->size(), logo.size());
    EXPECT_EQ(AppLogoView(74, AppLogoView::Style::mark, std::nullopt, markOnly).chosenImage()->size(), mark.size());
    EXPECT_FALSE(AppLogoView(74, AppLogoView::Style::square, std::nullopt, markOnly).chosenImage());
    EXPECT_DOUBLE_EQ(AppLogoView(74, AppLogoView::Style::square, std::nullopt, BrandAsset{}).cornerRadius(), 17.76);
    EXPECT_DOUBLE_EQ(AppLogoView(74, AppLogoView::Style::square, 5.0, BrandAsset{}).cornerRadius(), 5.0);
    EXPECT_TRUE(BrandAsset::shipped().appLogo);
}

TEST(FastHelpTest, TheBubbleAppearsAfterTheDelayAboveTheWidgetAndLeavingHidesIt) {
    QWidget window;
    window.resize(400, 300);
    auto* target = new QWidget(&window);
    target->setGeometry(150, 200, 80, 24);
    FastHelp* help = fastHelp(target, "Checks every followed show for new episodes.");
    window.show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(target, &enter);
    EXPECT_FALSE(help->isShowing());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);  // left early: never shown
    QTest::qWait(600);
    EXPECT_FALSE(help->isShowing());
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->isShowing(); }));
    const QRectF box = help->bubble()->boxRect().translated(help->bubble()->pos());
    EXPECT_NEAR(box.bottom(), 200 - 10, 1);
    EXPECT_TRUE(help->bubble()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QApplication::sendEvent(target, &leave);
    EXPECT_FALSE(help->isShowing());
}

TEST(HelpBubbleTest, LongTextWrapsWithinTheWidth) {
    QWidget window;
    HelpBubble shortBubble("Short.", &window);
    HelpBubble longBubble(QString("A long explanation ").repeated(12), &window);
    EXPECT_LE(longBubble.boxRect().width(), 260 + 18 + 1);
    EXPECT_GT(longBubble.boxRect().height(), 2 * shortBubble.boxRect().height());
}

TEST(CachedAsyncImageTest, ShowsTheFallbackUntilTheImageArrivesAndAgainWithoutAnAddress) {
    testsupport::TempDir folder;
    testsupport::LoopbackServer server;
    const QByteArray png = testing::pngBytes();
    server.server().Get("/a.png", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(png.toStdString(), "image/png");
    });
    server.start();
    ImageCache cache(folder.path(), testsupport::loopbackSession());
    auto* fallback = new QWidget();
    CachedAsyncImage view(server.url("/a.png"), fallback, cache);
    view.resize(40, 40);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image().has_value(); }));
    EXPECT_FALSE(fallback->isVisible());
    view.setUrl(std::nullopt);
    EXPECT_FALSE(view.image());
    EXPECT_TRUE(fallback->isVisible());
}

}  // namespace
}  // namespace quillary::ui
