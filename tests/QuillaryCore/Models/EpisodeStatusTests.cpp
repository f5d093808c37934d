#include "QuillaryCore/Models/EpisodeStatus.hpp"

#include <iterator>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "QuillaryCore/Events/EventType.hpp"
#include "QuillaryCore/Models/Episode.hpp"

using namespace quillary;

TEST(EpisodeStatus, EveryTextParsesBackToItsValue) {
    const char* texts[] = {"pending", "downloading", "downloaded", "transcribing", "done",   "failed",
                           "stale",   "skipped",     "deferred",   "paused",       "deleted"};
    ASSERT_EQ(allEpisodeStatuses().size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        const EpisodeStatus status = allEpisodeStatuses()[i];
        EXPECT_EQ(rawValue(status), texts[i]);
        EXPECT_EQ(episodeStatusFromRawValue(texts[i]), status);
    }
}

TEST(EpisodeStatus, ParsingIsExact) {
    for (const char* text : {"Pending", " pending", "pending ", "cancelled", "", "DONE", "Done"}) {
        EXPECT_EQ(episodeStatusFromRawValue(text), std::nullopt) << text;
    }
}

TEST(EpisodeStatus, LifecycleEventTypes) {
    std::set<EpisodeStatus> withoutEvent;
    for (EpisodeStatus status : allEpisodeStatuses()) {
        if (!lifecycleEventType(status)) withoutEvent.insert(status);
    }
    EXPECT_EQ(withoutEvent, (std::set<EpisodeStatus>{EpisodeStatus::pending, EpisodeStatus::stale,
                                                     EpisodeStatus::paused, EpisodeStatus::deleted}));
    EXPECT_EQ(lifecycleEventType(EpisodeStatus::done), "episode.transcribed");
    EXPECT_EQ(lifecycleEventType(EpisodeStatus::transcribing), "episode.transcribe_started");
    EXPECT_EQ(lifecycleEventType(EpisodeStatus::downloading), EventType::episodeDownloadStarted);
    EXPECT_EQ(lifecycleEventType(EpisodeStatus::deferred), EventType::episodeDeferred);
}

TEST(EpisodeStatus, JSONIsTheTextAsAString) {
    nlohmann::json json = EpisodeStatus::transcribing;
    EXPECT_EQ(json.dump(), "\"transcribing\"");
    EXPECT_EQ(nlohmann::json("skipped").get<EpisodeStatus>(), EpisodeStatus::skipped);
    EXPECT_THROW(nlohmann::json("cancelled").get<EpisodeStatus>(), EpisodeStatusDecodingError);
    EXPECT_THROW(nlohmann::json(3).get<EpisodeStatus>(), EpisodeStatusDecodingError);
}

TEST(EpisodeStatus, EachStatusIsActiveFinishedOrNeither) {
    using quillary::EpisodeStatus;
    struct Case {
        EpisodeStatus status;
        bool active;
        bool finished;
    };
    const Case cases[] = {
        {EpisodeStatus::pending, true, false},     {EpisodeStatus::downloading, true, false},
        {EpisodeStatus::downloaded, true, false},  {EpisodeStatus::transcribing, true, false},
        {EpisodeStatus::done, false, true},        {EpisodeStatus::failed, false, true},
        {EpisodeStatus::skipped, false, true},     {EpisodeStatus::deferred, false, true},
        {EpisodeStatus::deleted, false, true},     {EpisodeStatus::stale, false, false},
        {EpisodeStatus::paused, false, false},
    };
    ASSERT_EQ(std::size(cases), quillary::allEpisodeStatuses().size());
    for (const auto& c : cases) {
        const std::string text(quillary::rawValue(c.status));
        EXPECT_EQ(quillary::isActive(c.status), c.active) << text;
        EXPECT_EQ(quillary::isFinished(c.status), c.finished) << text;
        quillary::Episode episode;
        episode.statusText = text;
        EXPECT_EQ(episode.status(), c.status) << text;
        EXPECT_EQ(episode.isActive(), c.active) << text;
        EXPECT_EQ(episode.isFinished(), c.finished) << text;
    }
}
