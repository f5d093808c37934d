#include "QuillaryCore/Pipeline/Pipeline.hpp"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Pipeline/Engines/MarkdownLibraryWriter.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/State/SettingsStore.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Tools/Timeout.hpp"
#include "tests/QuillaryCore/Diagnostics/LogFile.hpp"
#include "tests/QuillaryCore/Pipeline/PipelineFakes.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;
using namespace pipelinetest;
namespace fs = std::filesystem;

namespace {

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Paths::setTestOverrideUserDataDir(home.path());
        store.emplace(home / "state.sqlite", true);
        downloader = std::make_shared<FakeDownloader>(home / "media");
        writer = std::make_shared<MarkdownLibraryWriter>(home / "transcripts", Sidecars{.srt = true},
                                                         std::vector<fs::path>{});
    }
    void TearDown() override { Paths::setTestOverrideUserDataDir(std::nullopt); }

    Pipeline pipeline(EventBus* withBus) {
        return Pipeline(*store, downloader, transcriber, ocr, writer, withBus, forceStore(), diarizer);
    }
    ForceTranscribeStore forceStore() {
        return ForceTranscribeStore(std::make_shared<platform::userdefaults::UserDefaults>(home / "defaults.json"));
    }

    // A pending episode, claimed as the worker would claim it.
    Episode claimed(const std::string& guid, const std::string& show = "rivers-podcast",
                    const std::string& url = "https://cdn.example.com/ep.mp3",
                    std::optional<std::int64_t> duration = 300) {
        store->episodes().upsertEpisodeFromFeed(show, guid, "Rivers and Lakes", "2024-05-01", url, duration,
                                                EpisodeStatus::pending);
        return claimNext();
    }
    Episode claimNext() {
        // A retried episode keeps its claim time (whole seconds); claim as if a little later.
        auto episode = store->episodes().claimNextPending("oldest_first", std::nullopt, std::nullopt, 0,
                                                          std::chrono::system_clock::now() + std::chrono::seconds(2));
        if (!episode) throw std::runtime_error("nothing to claim");
        return *episode;
    }
    Episode row(const std::string& guid) { return *store->episodes().episode(guid); }

    void follow(Show show) { Watchlist{{std::move(show)}}.saveAtomic(Paths::watchlistURL(), true); }
    static Show show(const std::string& slug) {
        Show show;
        show.slug = slug;
        show.title = "Rivers";
        show.rss = "https://example.com/feed.xml";
        return show;
    }
    void saveSettings(const std::function<void(Settings&)>& change) {
        Settings settings;
        change(settings);
        SettingsStore::save(settings, Paths::settingsURL());
    }

    // Runs one claimed episode with an event bus and returns what was published.
    std::pair<PipelineResult, std::vector<Event>> runWithEvents(const Episode& episode, std::stop_token stop = {}) {
        EventBus bus;
        EventRecorder recorder(bus);
        std::optional<PipelineResult> result;
        {
            const Pipeline withEvents = pipeline(&bus);
            result = withEvents.process(episode, stop);
        }  // the emitter has forwarded everything once the pipeline is gone
        return {*result, recorder.events()};
    }

    static std::vector<std::string> lifecycleTypes(const std::vector<Event>& events) {
        std::vector<std::string> types;
        for (const auto& event : events) {
            if (event.type != EventType::episodeProgress) types.push_back(event.type);
        }
        return types;
    }

    testsupport::TempDir home;
    std::optional<StateStore> store;
    std::shared_ptr<FakeDownloader> downloader;
    std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
    std::shared_ptr<FakeDiarizer> diarizer = std::make_shared<FakeDiarizer>();
    std::shared_ptr<FakeOCR> ocr = std::make_shared<FakeOCR>();
    std::shared_ptr<MarkdownLibraryWriter> writer;
};

TEST_F(PipelineTest, PendingEpisodeEndsDoneWithTranscriptSidecarsIndexAndEventsInOrder) {
    const Episode episode = claimed("ep-1");
    auto [result, events] = runWithEvents(episode);

    ASSERT_EQ(result.finalStatus, EpisodeStatus::done);
    ASSERT_TRUE(result.transcriptPath);
    const fs::path markdown = *result.transcriptPath;
    EXPECT_TRUE(fs::exists(markdown));
    EXPECT_NE(testsupport::readFile(markdown).find("rivers and lakes"), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::path(markdown).replace_extension(".srt")));
    EXPECT_TRUE(fs::exists(fs::path(markdown).replace_extension(".speakers.json")));

    const Episode stored = row("ep-1");
    EXPECT_EQ(stored.statusText, "done");
    EXPECT_EQ(stored.transcriptPath, markdown.string());
    EXPECT_EQ(stored.transcriptOrigin, TranscriptOrigin::asr("parakeet", "tdt-0.6b-v3", false).storageString());
    // Deleted after transcription (the default), and the media path with it.
    EXPECT_FALSE(stored.mp3Path);
    EXPECT_TRUE(fs::is_empty(home / "media" / "rivers-podcast"));

    auto hits = store->searchIndex().searchTranscripts("rivers", 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].guid, "ep-1");

    EXPECT_EQ(lifecycleTypes(events),
              (std::vector<std::string>{"episode.download_started", "episode.downloaded",
                                        "episode.transcribe_started", "episode.transcribed"}));
    // Progress climbs through the phases and reaches 1.0 before the done event.
    std::vector<std::string> phases;
    for (const auto& event : events) {
        if (event.type == EventType::episodeProgress) phases.push_back(event.payload.at("phase").asString());
    }
    EXPECT_EQ(phases.front(), "downloading");
    EXPECT_NE(std::find(phases.begin(), phases.end(), "diarizing"), phases.end());
    const Event& beforeDone = events[events.size() - 2];
    EXPECT_EQ(beforeDone.payload.at("fraction").asNumber(), 1.0);
}

TEST_F(PipelineTest, TransientDownloadFailuresRetryUntilTheThirdAttempt) {
    downloader->behaviour = [](const Episode&, const EpisodeDownloader::Progress&, std::stop_token) -> fs::path {
        throw PipelineError::transient("connection lost");
    };
    Episode episode = claimed("ep-t");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const PipelineResult result = pipeline(nullptr).process(episode);
        const Episode stored = row("ep-t");
        EXPECT_EQ(stored.attempts, attempt);
        EXPECT_EQ(stored.errorCategory, "network");
        if (attempt < 3) {
            EXPECT_EQ(result.finalStatus, EpisodeStatus::pending);
            EXPECT_EQ(stored.statusText, "pending");
            episode = claimNext();
        } else {
            EXPECT_EQ(result.finalStatus, EpisodeStatus::failed);
            EXPECT_EQ(stored.statusText, "failed");
            EXPECT_EQ(stored.errorText, "[download] transient: connection lost");
        }
    }
}

TEST_F(PipelineTest, PermanentFailuresFailWithTheirCategoryAndText) {
    struct Case {
        std::string guid;
        std::function<void()> arrange;
        std::string errorText;
        std::string category;
    };
    const std::vector<Case> cases{
        {"ep-404",
         [&] {
             downloader->behaviour = [](const Episode&, const EpisodeDownloader::Progress&, std::stop_token) -> fs::path {
                 throw PipelineError::permanent("HTTP 404");
             };
         },
         "[download] permanent: HTTP 404", "not_found"},
        {"ep-other",
         [&] {
             downloader->behaviour = [](const Episode&, const EpisodeDownloader::Progress&, std::stop_token) -> fs::path {
                 throw std::runtime_error("socket exploded");
             };
         },
         "[download] permanent: socket exploded", "download"},
        {"ep-engine",
         [&] {
             downloader->behaviour = nullptr;
             transcriber->behaviour = [](const fs::path&, const Transcriber::Progress&, std::stop_token) -> TranscriptionResult {
                 throw PipelineError::permanent("unsupported codec");
             };
         },
         "[transcribe] permanent: unsupported codec", "whisper"},
    };
    for (const Case& test : cases) {
        test.arrange();
        const PipelineResult result = pipeline(nullptr).process(claimed(test.guid));
        const Episode stored = row(test.guid);
        EXPECT_EQ(result.finalStatus, EpisodeStatus::failed) << test.guid;
        EXPECT_EQ(stored.statusText, "failed") << test.guid;
        EXPECT_EQ(stored.errorText, test.errorText);
        EXPECT_EQ(stored.errorCategory, test.category) << test.guid;
        EXPECT_EQ(stored.attempts, 1) << test.guid;
    }
}

// Webhook presets ask for "episode.failed": the stored event is published
// once, and a retried attempt publishes none.
TEST_F(PipelineTest, AFailureThatEndsTheEpisodePublishesItsStoredEventOnce) {
    transcriber->behaviour = [](const fs::path&, const Transcriber::Progress&, std::stop_token) -> TranscriptionResult {
        throw PipelineError::permanent("unsupported codec");
    };
    auto [failed, published] = runWithEvents(claimed("ep-bad"));
    EXPECT_EQ(failed.finalStatus, EpisodeStatus::failed);
    const std::vector<std::string> types = lifecycleTypes(published);
    EXPECT_EQ(std::count(types.begin(), types.end(), "episode.failed"), 1);
    const auto event = std::find_if(published.begin(), published.end(),
                                    [](const Event& e) { return e.type == "episode.failed"; });
    ASSERT_NE(event, published.end());
    EXPECT_EQ(event->guid, "ep-bad");
    EXPECT_EQ(event->payload.at("error_text"), JSONValue("[transcribe] permanent: unsupported codec"));

    transcriber->behaviour = [](const fs::path&, const Transcriber::Progress&, std::stop_token) {
        return TranscriptionResult{" ", {}, std::nullopt, std::nullopt};
    };
    auto [retried, none] = runWithEvents(claimed("ep-empty"));
    EXPECT_EQ(retried.finalStatus, EpisodeStatus::pending);
    const std::vector<std::string> retriedTypes = lifecycleTypes(none);
    EXPECT_EQ(std::count(retriedTypes.begin(), retriedTypes.end(), "episode.failed"), 0);
}

TEST_F(PipelineTest, EmptyResultIsRetriedOnceThenFails) {
    transcriber->behaviour = [](const fs::path&, const Transcriber::Progress&, std::stop_token) {
        return TranscriptionResult{" \n\t", {}, std::nullopt, std::nullopt};
    };
    PipelineResult first = pipeline(nullptr).process(claimed("ep-empty"));
    EXPECT_EQ(first.finalStatus, EpisodeStatus::pending);
    EXPECT_EQ(row("ep-empty").attempts, 1);
    EXPECT_FALSE(row("ep-empty").errorText);

    PipelineResult second = pipeline(nullptr).process(claimNext());
    EXPECT_EQ(second.finalStatus, EpisodeStatus::failed);
    EXPECT_EQ(row("ep-empty").errorText, "[transcribe] transcription produced no transcript");
    EXPECT_EQ(row("ep-empty").errorCategory, "whisper");
}

TEST_F(PipelineTest, ModelLoadTimeOutIsTransient) {
    transcriber->behaviour = [](const fs::path&, const Transcriber::Progress&, std::stop_token) -> TranscriptionResult {
        throw TimeoutError(599.6);
    };
    EXPECT_EQ(pipeline(nullptr).process(claimed("ep-slow")).finalStatus, EpisodeStatus::pending);
    EXPECT_EQ(row("ep-slow").errorCategory, "network");
    // A later failure records its text, so the third shows it.
    pipeline(nullptr).process(claimNext());
    pipeline(nullptr).process(claimNext());
    EXPECT_EQ(row("ep-slow").errorText, "[transcribe] transient: model load timed out after 600s");
}

TEST_F(PipelineTest, NoSpeechResultIsSkippedWithItsReasonUnlessTheShowAssumesSpeech) {
    Show strict = show("music-show");
    strict.assumeSpeech = false;
    follow(strict);
    transcriber->behaviour = [](const fs::path&, const Transcriber::Progress&, std::stop_token) {
        TranscriptionResult music = spokenResult();
        for (auto& segment : music.segments) segment.noSpeechProb = 0.95;
        return music;
    };
    auto [result, events] = runWithEvents(claimed("ep-music", "music-show"));

    EXPECT_EQ(result.finalStatus, EpisodeStatus::skipped);
    EXPECT_FALSE(result.transcriptPath);
    const Episode stored = row("ep-music");
    EXPECT_EQ(stored.statusText, "skipped");
    ASSERT_TRUE(stored.errorText);
    EXPECT_NE(stored.errorText->find("noSpeechProb"), std::string::npos);
    auto skip = std::find_if(events.begin(), events.end(), [](const Event& e) { return e.type == "episode.skipped"; });
    ASSERT_NE(skip, events.end());
    EXPECT_EQ(skip->payload.at("reason").asString(), *stored.errorText);
    EXPECT_FALSE(fs::exists(home / "transcripts" / "music-show"));

    // The same result for a show that is always spoken word is filed.
    follow(show("music-show"));
    EXPECT_EQ(pipeline(nullptr).process(claimed("ep-music-2", "music-show")).finalStatus, EpisodeStatus::done);
}

TEST_F(PipelineTest, ForceFlagBypassesTheSpeechCheckForOneRun) {
    Show strict = show("music-show");
    strict.assumeSpeech = false;
    follow(strict);
    transcriber->behaviour = [](const fs::path&, const Transcriber::Progress&, std::stop_token) {
        TranscriptionResult music = spokenResult();
        for (auto& segment : music.segments) segment.noSpeechProb = 0.95;
        return music;
    };
    forceStore().setForced("ep-forced");
    EXPECT_EQ(pipeline(nullptr).process(claimed("ep-forced", "music-show")).finalStatus, EpisodeStatus::done);
    EXPECT_FALSE(forceStore().isForced("ep-forced"));
}

TEST_F(PipelineTest, ShowLengthFilterSkipsWithTheReason) {
    Show bounded = show("rivers-podcast");
    bounded.minDurationSec = 60;
    follow(bounded);
    const PipelineResult result = pipeline(nullptr).process(claimed("ep-short", "rivers-podcast",
                                                                    "https://cdn.example.com/s.mp3", 45));
    EXPECT_EQ(result.finalStatus, EpisodeStatus::skipped);
    EXPECT_EQ(row("ep-short").errorText, "skipped: length 45s outside [60,0]");
    EXPECT_EQ(downloader->calls, 0);
}

TEST_F(PipelineTest, CancellationRequeuesAtOnceWithoutCostingAnAttempt) {
    Gate started;
    transcriber->behaviour = [&](const fs::path&, const Transcriber::Progress&, std::stop_token stop) -> TranscriptionResult {
        started.pass(stop, true);  // held until the stop request arrives
        platform::concurrency::throwIfStopped(stop);
        return spokenResult();
    };
    const Episode episode = claimed("ep-cancel");
    std::stop_source cancel;
    std::optional<PipelineResult> result;
    std::jthread run([&] { result = pipeline(nullptr).process(episode, cancel.get_token()); });
    ASSERT_TRUE(started.waitUntilHeld(1));
    cancel.request_stop();
    run.join();

    EXPECT_EQ(result->finalStatus, EpisodeStatus::pending);
    const Episode stored = row("ep-cancel");
    EXPECT_EQ(stored.statusText, "pending");
    EXPECT_FALSE(stored.attemptedAt);
    EXPECT_EQ(stored.attempts, 0);
}

TEST_F(PipelineTest, FullDiskRequeuesAndAsksForAPause) {
    downloader->behaviour = [](const Episode&, const EpisodeDownloader::Progress&, std::stop_token) -> fs::path {
        throw PipelineError::diskFull("disk full: No space left on device");
    };
    auto [result, events] = runWithEvents(claimed("ep-disk"));
    EXPECT_EQ(result.finalStatus, EpisodeStatus::pending);
    EXPECT_FALSE(row("ep-disk").attemptedAt);
    EXPECT_EQ(row("ep-disk").attempts, 0);
    EXPECT_EQ(lifecycleTypes(events).back(), "queue.disk_full");
    EXPECT_EQ(events.back().guid, "ep-disk");
}

TEST_F(PipelineTest, ImagePostTakesTheOCRRouteAndKeepsItsMedia) {
    store->episodes().upsertInstagramEpisode("insta", "ABC", "A caption", "image", "https://cdn.example.com/a.jpg",
                                             "insta", "2024-05-01", EpisodeStatus::pending);
    const PipelineResult result = pipeline(nullptr).process(claimNext());
    EXPECT_EQ(result.finalStatus, EpisodeStatus::done);
    EXPECT_EQ(transcriber->calls, 0);
    EXPECT_EQ(row("ig:ABC").transcriptOrigin, TranscriptOrigin::ocr().storageString());
    EXPECT_TRUE(row("ig:ABC").mp3Path);
    EXPECT_EQ(store->searchIndex().searchTranscripts("image", 10).size(), 1u);
}

TEST_F(PipelineTest, UsersOwnFileIsNeverDeletedWhileDownloadedOneOffAudioIs) {
    // An imported file: the downloader uses it where it lies.
    const fs::path own = home / "my-recording.wav";
    fs::copy_file(spokenAudio(), own);
    downloader->behaviour = [](const Episode& episode, const EpisodeDownloader::Progress&, std::stop_token) {
        return fs::path(episode.mp3Url.substr(std::string("file://").size()));
    };
    EXPECT_EQ(pipeline(nullptr).process(claimed("local:0000000000000001", "imports", "file://" + own.string()))
                  .finalStatus,
              EpisodeStatus::done);
    EXPECT_TRUE(fs::exists(own));
    EXPECT_FALSE(row("local:0000000000000001").mp3Path);

    // A one-off web link also has a "local:" guid, but its audio was downloaded.
    downloader->behaviour = nullptr;
    const PipelineResult oneOff =
        pipeline(nullptr).process(claimed("local:0000000000000002", "one-off", "https://cdn.example.com/talk.mp3"));
    EXPECT_EQ(oneOff.finalStatus, EpisodeStatus::done);
    EXPECT_TRUE(fs::is_empty(home / "media" / "one-off"));
}

TEST_F(PipelineTest, AFailedFailureWriteIsNotReportedAsTheIntendedStatus) {
    downloader->behaviour = [](const Episode&, const EpisodeDownloader::Progress&, std::stop_token) -> fs::path {
        throw PipelineError::transient("connection lost");
    };
    const Episode episode = claimed("ep-stuck");
    quillary::LibraryDatabase(home / "state.sqlite", false).queue().write([](platform::sqlite::Connection& db) {
        db.execute("CREATE TRIGGER refuse_attempts BEFORE UPDATE OF attempts ON episodes "
                   "BEGIN SELECT RAISE(ABORT, 'simulated write failure'); END");
    });
    const PipelineResult result = pipeline(nullptr).process(episode);
    EXPECT_EQ(result.finalStatus, EpisodeStatus::downloading);
    EXPECT_EQ(row("ep-stuck").statusText, "downloading");
}

TEST_F(PipelineTest, MediaTokensAndToolErrorAddressesStayOutOfTheLogFile) {
    downloader->behaviour = [](const Episode&, const EpisodeDownloader::Progress&, std::stop_token) -> fs::path {
        throw PipelineError::transient(
            "yt-dlp exited 1 for https://cdn.example.com/ep.mp3\nstderr: ERROR: Unsupported URL: "
            "https://cdn.example.com/ep.mp3?sig=pipe-sig-0c4e and /home/alice/.config/cookies-pipe-7a1.txt");
    };
    const Episode episode =
        claimed("ep-secret", "rivers-podcast", "https://cdn.example.com/ep.mp3?token=pipe-tok-93b2");
    EXPECT_EQ(pipeline(nullptr).process(episode).finalStatus, EpisodeStatus::pending);

    EXPECT_TRUE(logtest::logFileHasLineWith("Download starting", "source=https://cdn.example.com/ep.mp3"));
    EXPECT_TRUE(logtest::logFileHasLineWith("Episode transient failure", "guid=ep-secret"));
    EXPECT_EQ(logtest::leakedIntoLogFile({"pipe-tok-93b2", "pipe-sig-0c4e", "cookies-pipe-7a1"}),
              std::vector<std::string>{});
}

TEST_F(PipelineTest, DatabaseFailureTellsTheUserWhatFailedAndLogsTheStatement) {
    const Episode episode = claimed("ep-db");
    quillary::LibraryDatabase(home / "state.sqlite", false).queue().write([](platform::sqlite::Connection& db) {
        db.execute("CREATE TRIGGER refuse_downloaded BEFORE UPDATE OF status ON episodes "
                   "WHEN NEW.status = 'downloaded' BEGIN SELECT RAISE(ABORT, 'quota of the test volume'); END");
    });
    EXPECT_EQ(pipeline(nullptr).process(episode).finalStatus, EpisodeStatus::failed);

    const std::string shown = row("ep-db").errorText.value_or("");
    EXPECT_NE(shown.find("database"), std::string::npos) << shown;
    EXPECT_NE(shown.find("quota of the test volume"), std::string::npos) << shown;
    for (const char* sql : {"UPDATE", "SELECT", "episodes", "WHERE", "SQL"}) {
        EXPECT_EQ(shown.find(sql), std::string::npos) << sql << " in: " << shown;
    }
    EXPECT_TRUE(logtest::logFileHasLineWith("Episode permanent failure", "UPDATE episodes SET status"));
}

TEST_F(PipelineTest, DiarizationFailureStillFilesTheTranscriptWithoutSpeakers) {
    diarizer->behaviour = [](std::stop_token) -> std::vector<SpeakerSegment> {
        throw std::runtime_error("diarizer broke");
    };
    const PipelineResult result = pipeline(nullptr).process(claimed("ep-nospk"));
    ASSERT_EQ(result.finalStatus, EpisodeStatus::done);
    EXPECT_FALSE(fs::exists(fs::path(*result.transcriptPath).replace_extension(".speakers.json")));
}

TEST_F(PipelineTest, MissingRowSkipsWithoutWritingAnything) {
    Episode ghost;
    ghost.guid = "gone";
    ghost.showSlug = "nowhere";
    const PipelineResult result = pipeline(nullptr).process(ghost);
    EXPECT_EQ(result, (PipelineResult{"gone", EpisodeStatus::skipped, std::nullopt}));
    EXPECT_EQ(downloader->calls, 0);
}

TEST(PipelineStatics, PhaseStepAndImagePostRoute) {
    EXPECT_EQ(Pipeline::phaseStep(0.06, true), (Pipeline::PhaseStep{1, 2, 0.5}));
    EXPECT_NEAR(Pipeline::phaseStep(0.56, false).fraction, 0.5, 1e-12);
    EXPECT_EQ(Pipeline::phaseStep(1.2, false), (Pipeline::PhaseStep{2, 2, 1}));
    EXPECT_EQ(Pipeline::phaseStep(0.05, false), (Pipeline::PhaseStep{2, 2, 0}));

    struct Case {
        std::optional<std::string> mediaType, igKind;
        bool image;
    };
    for (const Case& test : std::vector<Case>{{"image", "reel", true},
                                              {"video", "post", false},
                                              {std::nullopt, "story", true},
                                              {std::nullopt, "post", true},
                                              {std::nullopt, "reel", false},
                                              {std::nullopt, std::nullopt, false}}) {
        Episode episode;
        episode.mediaType = test.mediaType;
        episode.igKind = test.igKind;
        EXPECT_EQ(Pipeline::isImagePost(episode), test.image);
    }
}

TEST(PipelineStatics, CorrectionSetUpBuildsPromptAndWordList) {
    Episode episode;
    episode.showSlug = "slug";
    episode.title = "Talking with Marguerite Duras";
    Show show;
    show.slug = "slug";
    show.title = "Literary Hour";
    show.whisperPrompt = "  Duras interviews \n";

    auto conservative = Pipeline::buildCorrection(episode, show, "fr", TranscriptGlossaryCorrector::Level::conservative);
    ASSERT_FALSE(conservative.glossary.terms.empty());
    std::vector<std::string> words;
    for (const auto& term : conservative.glossary.terms) words.push_back(term.text);
    EXPECT_EQ(conservative.context.glossary, words);
    EXPECT_EQ(conservative.context.prompt, "Duras interviews. " + StringPieces::join(words, ", "));
    EXPECT_EQ(conservative.context.language, "fr");

    auto off = Pipeline::buildCorrection(episode, show, std::nullopt, TranscriptGlossaryCorrector::Level::off);
    EXPECT_EQ(off.glossary, conservative.glossary);
    EXPECT_TRUE(off.context.glossary.empty());
    EXPECT_EQ(off.context.prompt, "Duras interviews");

    show.whisperPrompt = "   ";
    EXPECT_FALSE(Pipeline::buildCorrection(episode, show, std::nullopt, TranscriptGlossaryCorrector::Level::off)
                     .context.prompt);
}

TEST(PipelineStatics, LanguageHintPrefersTheDetectedLanguage) {
    Episode episode;
    Show show;
    show.language = " AUTO ";
    EXPECT_FALSE(Pipeline::languageHint(episode, show));
    show.language = "de";
    EXPECT_EQ(Pipeline::languageHint(episode, show), "de");
    episode.detectedLanguage = "en";
    EXPECT_EQ(Pipeline::languageHint(episode, show), "en");
    EXPECT_FALSE(Pipeline::languageHint(Episode{}, std::nullopt));
}

}  // namespace
