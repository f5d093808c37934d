#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuillaryCore/Ingest/IngestCandidate.hpp"

using quillary::IngestCandidate;
using quillary::IngestCandidateClassifier;
using MediaType = quillary::IngestCandidate::MediaType;

TEST(IngestCandidateClassifier, ClassifiesByTheLastExtensionIgnoringCase) {
    struct Case {
        std::string path;
        MediaType type;
    };
    const Case cases[] = {
        {"/m/talk.MP3", MediaType::audio},       {"/m/book.m4b", MediaType::audio},
        {"/m/archive.tar.ogg", MediaType::audio}, {"/m/clip.WebM", MediaType::video},
        {"/m/movie.mkv", MediaType::video},      {"/m/notes.txt", MediaType::unsupported},
        {"/m/README", MediaType::unsupported},
        {"/m/ogg.", MediaType::unsupported},     {"/m/talk.mp3/", MediaType::audio},
    };
    for (const Case& c : cases) {
        const IngestCandidate candidate = IngestCandidateClassifier::classify(c.path);
        EXPECT_EQ(candidate.mediaType, c.type) << c.path;
        EXPECT_EQ(candidate.isIngestable(), c.type != MediaType::unsupported) << c.path;
    }
    const IngestCandidate talk = IngestCandidateClassifier::classify("/m/talk.MP3");
    EXPECT_EQ(talk.id(), "/m/talk.MP3");
    EXPECT_EQ(talk.name(), "talk.MP3");
    EXPECT_EQ(rawValue(MediaType::unsupported), "unsupported");
}

TEST(IngestCandidateClassifier, BatchSkipsStagedPathsAndRepeatsButKeepsUnsupportedFiles) {
    const std::vector<std::filesystem::path> urls = {"/m/a.mp3", "/m/staged.wav", "/m/b.txt", "/m/a.mp3",
                                                      "/m/c.mov/", "/m/c.mov"};
    const std::vector<IngestCandidate> candidates = IngestCandidateClassifier::classify(urls, {"/m/staged.wav"});

    std::vector<std::string> ids;
    for (const IngestCandidate& candidate : candidates) ids.push_back(candidate.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"/m/a.mp3", "/m/b.txt", "/m/c.mov"}));
    EXPECT_FALSE(candidates[1].isIngestable());
    EXPECT_TRUE(IngestCandidateClassifier::classify(std::vector<std::filesystem::path>{}, {}).empty());
}
