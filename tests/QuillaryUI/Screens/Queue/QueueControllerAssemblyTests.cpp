#include "tests/QuillaryUI/Screens/Queue/QueueControllerFixture.hpp"

#include <fstream>

#include "QuillaryParakeet/LanguageRoutingTranscriber.hpp"
#include "QuillaryParakeet/TidewaterAudioDiarizer.hpp"
#include "QuillaryQwen/FallbackTranscriber.hpp"
#include "QuillaryUI/Screens/Queue/TranscriptionChain.hpp"

namespace quillary::ui {
namespace {
using testing::QueueControllerTest;
namespace fs = std::filesystem;

class MarkedWhisper : public testing::UnusedTranscriber {};

TEST(TranscriptionChainTest, TheChainIsBuiltAsThePlanSays) {
    const TranscriptionChain::WhisperFactory whisper = [](const EngineSettings&) {
        return std::shared_ptr<Transcriber>(std::make_shared<MarkedWhisper>());
    };
    struct Case {
        std::string engine;
        ChipTier chip;
        std::function<bool(Transcriber*)> isExpected;
    };
    const std::vector<Case> cases{
        {"auto", ChipTier::intel, [](Transcriber* made) { return dynamic_cast<MarkedWhisper*>(made) != nullptr; }},
        {"whisper", ChipTier::max,
         [](Transcriber* made) { return dynamic_cast<MarkedWhisper*>(made) != nullptr; }},
        {"auto", ChipTier::base,
         [](Transcriber* made) { return dynamic_cast<parakeet::LanguageRoutingTranscriber*>(made) != nullptr; }},
        {"qwen", ChipTier::intel,
         [](Transcriber* made) { return dynamic_cast<qwen::FallbackTranscriber*>(made) != nullptr; }},
    };
    for (const Case& c : cases) {
        EngineSettings settings;
        settings.transcriptionEngine = c.engine;
        const auto plan = TranscriptionChainPlan::decide(settings, c.chip, 32);
        const std::shared_ptr<Transcriber> chain = TranscriptionChain::build(plan, settings, whisper);
        EXPECT_TRUE(c.isExpected(chain.get())) << c.engine << " on " << rawValue(c.chip);
    }
}

class QueueAssemblyTest : public QueueControllerTest {
protected:
    QueueController::Parts assemble() {
        return offThread([] { return QueueController::assembleProduction(); });
    }
    static const MarkdownLibraryWriter& writerOf(const QueueController::Parts& parts) {
        return dynamic_cast<const MarkdownLibraryWriter&>(*parts.libraryWriter);
    }
};

TEST_F(QueueAssemblyTest, TheWriterFilesIntoTheChosenOutputFolder) {
    Settings settings;
    settings.outputRoot = (dir / "chosen").string();
    settings.defaultExportFormat = "vtt";
    settings.saveVtt = false;
    settings.exportRoot = "~/exports";
    settings.obsidianVaultPath = (dir / "vaults").string();
    settings.obsidianVaultName = "Notes";
    settings.knowledgeHubRoot = "  ~/exports  ";  // the same folder again
    settings.transcriptionEngine = "parakeet";
    SettingsStore::save(settings, Paths::settingsURL());

    const QueueController::Parts parts = assemble();
    const MarkdownLibraryWriter& writer = writerOf(parts);
    EXPECT_EQ(writer.outputRoot, dir / "chosen");
    EXPECT_NE(writer.outputRoot, Paths::userDataDir());
    EXPECT_TRUE(writer.sidecars.vtt);
    EXPECT_TRUE(writer.sidecars.srt);
    EXPECT_FALSE(writer.sidecars.csv);
    EXPECT_EQ(writer.exportRoots,
              (std::vector<fs::path>{Paths::expandingTilde("~/exports"), dir / "vaults" / "Notes"}));
    EXPECT_TRUE(parts.stateStoreAvailable);
    EXPECT_TRUE(parts.reader.has_value());
    EXPECT_NE(dynamic_cast<parakeet::TidewaterAudioDiarizer*>(parts.diarizer.get()), nullptr);
    EXPECT_EQ(logged("QueueController", "QueueController: opened production state DB").size(), 1u);
    // This machine is no Apple chip: Parakeet gives Whisper.
    EXPECT_EQ(logged("QueueController", "Transcription engine: Whisper").size(), 1u);
}

TEST_F(QueueAssemblyTest, UnreadableSettingsGiveSrtOnlyAndNoExportRoots) {
    std::ofstream(Paths::settingsURL()) << "transcriptionEngine: [unclosed\n  - : :\n";
    const QueueController::Parts parts = assemble();
    const MarkdownLibraryWriter& writer = writerOf(parts);
    Sidecars srtOnly;
    srtOnly.srt = true;
    EXPECT_EQ(writer.sidecars, srtOnly);
    EXPECT_TRUE(writer.exportRoots.empty());
    EXPECT_EQ(writer.outputRoot, Paths::expandingTilde(Settings::defaultOutputRoot));
}

TEST_F(QueueAssemblyTest, AnUnopenableLibraryDisablesTheQueueAndSaysSo) {
    fs::remove(Paths::stateDatabaseURL());
    fs::create_directories(Paths::stateDatabaseURL() / "not-a-database");
    const QueueController::Parts parts = assemble();
    EXPECT_FALSE(parts.stateStoreAvailable);
    EXPECT_FALSE(parts.reader.has_value());
    const auto lines =
        logged("QueueController", "QueueController: production state DB unavailable — queue disabled (no data written)");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    ASSERT_TRUE(waitFor([&] { return !posted("quillaryStateStoreUnavailable").empty(); }));

    QueueController& queue = make(parts);
    queue.start(std::nullopt);
    EXPECT_EQ(logged("QueueController", "QueueController: action ignored — state DB unavailable").size(), 1u);
}

TEST_F(QueueAssemblyTest, TheShellGetsItsControllerOnTheInterfaceThread) {
    QObject window;
    std::shared_ptr<QueueController> made;
    QueueController::createProduction(bus, &window, [&](std::shared_ptr<QueueController> queue) {
        EXPECT_TRUE(platform::concurrency::InterfaceThread::isCurrent());
        made = std::move(queue);
    });
    ASSERT_TRUE(waitFor([&] { return made != nullptr; }));
    EXPECT_TRUE(made->stateStoreAvailable());
    made.reset();
}

TEST_F(QueueControllerTest, EpisodesLeftInFlightAreReclaimedAndTheQuitIsRecorded) {
    add({episode("crashed", "show", "downloading")});
    make();
    ASSERT_TRUE(waitFor([&] { return !logged("QueueController", "QueueController: reset orphaned in-flight episodes").empty(); }));
    auto lines = logged("QueueController", "QueueController: reset orphaned in-flight episodes");
    EXPECT_EQ(context(lines[0], "count"), "1");
    EXPECT_EQ(context(lines[0], "cleanShutdown"), "false");
    EXPECT_EQ(statusOf("crashed"), "pending");

    controller->markCleanShutdown();
    controller.reset();
    add({episode("quit", "show", "transcribing")});
    make();
    ASSERT_TRUE(waitFor([&] {
        return logged("QueueController", "QueueController: reset orphaned in-flight episodes").size() == 2;
    }));
    lines = logged("QueueController", "QueueController: reset orphaned in-flight episodes");
    EXPECT_EQ(context(lines[1], "cleanShutdown"), "true");
}

}  // namespace
}  // namespace quillary::ui
