#include "QuillaryQwen/WordCueGrouping.hpp"

#include <cmath>

#include <gtest/gtest.h>

using namespace quillary;
using namespace quillary::qwen;
using audiocommon::AlignedWord;

namespace {

struct Cue {
    double start;
    double end;
    std::string text;
};

std::vector<Cue> cues(const std::vector<AlignedWord>& words) {
    std::vector<Cue> out;
    auto segments = WordCueGrouping::segments(words);
    if (!segments) return out;
    for (const auto& segment : *segments) {
        EXPECT_FALSE(segment.noSpeechProb || segment.avgLogprob || segment.speaker);
        out.push_back({segment.start, segment.end, segment.text});
    }
    return out;
}

void expectCues(const std::vector<Cue>& actual, const std::vector<Cue>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
        // Times are the aligner's single-precision values widened.
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-6) << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-6) << i;
    }
}

std::vector<AlignedWord> evenWords(int count) {
    std::vector<AlignedWord> words;
    for (int i = 0; i < count; ++i) words.push_back({"w" + std::to_string(i), 0.25f * i, 0.25f * i + 0.2f});
    return words;
}

}  // namespace

TEST(WordCueGroupingTest, CuesCloseAtSentenceEndsAtFiveSecondsAndAtFourteenWords) {
    expectCues(cues({{"Hello", 0.0f, 0.4f}, {"world.", 0.5f, 0.9f}}), {{0.0, 0.9, "Hello world."}});

    std::string fourteen = "w0";
    for (int i = 1; i < 14; ++i) fourteen += " w" + std::to_string(i);
    expectCues(cues(evenWords(16)), {{0.0, 3.45, fourteen}, {3.5, 3.95, "w14 w15"}});

    // Times a float holds exactly, so the span is exactly 5 s.
    expectCues(cues({{"one", 0.25f, 1.0f}, {"two", 1.0f, 5.25f}, {"three", 5.5f, 5.75f}}),
               {{0.25, 5.25, "one two"}, {5.5, 5.75, "three"}});
    expectCues(cues({{"one", 0.25f, 1.0f}, {"two", 1.0f, 5.0f}, {"three", 5.5f, 5.75f}}),
               {{0.25, 5.75, "one two three"}});
}

TEST(WordCueGroupingTest, WhatEndsASentence) {
    struct Case {
        const char* word;
        bool ends;
    };
    const Case cases[] = {
        {"why?”", true},    {"so.", true},    {"wait…", true}, {"好。", true},   {"(done.)", true},
        {"[end!]", true},   {"“no!'\"", true}, {"e.g", false}, {"3.5kg", false}, {"word", false},
        {"?!x", false},
    };
    for (const auto& c : cases) {
        const auto result = cues({{c.word, 0.0f, 0.5f}, {"next", 0.6f, 1.0f}});
        EXPECT_EQ(result.size(), c.ends ? 2u : 1u) << c.word;
    }
}

TEST(WordCueGroupingTest, TooLittleToGroupGivesNothing) {
    EXPECT_FALSE(WordCueGrouping::segments({}));
    EXPECT_FALSE(WordCueGrouping::segments({{"one", 1.0f, 1.005f}})) << "a span of 5 ms";
    expectCues(cues({{"one", 1.0f, 1.5f}}), {{1.0, 1.5, "one"}});
    EXPECT_FALSE(WordCueGrouping::segments({{"  ", 0.0f, 3.0f}, {"\t", 3.0f, 6.0f}}));
    // Blank words are dropped before the span is measured.
    EXPECT_FALSE(WordCueGrouping::segments({{" ", 0.0f, 3.0f}, {"one", 4.0f, 4.005f}}));
    EXPECT_FALSE(WordCueGrouping::segments({{"one", std::nanf(""), 2.0f}}));
}

TEST(WordCueGroupingTest, ASegmentLastsAtLeastOneMillisecond) {
    expectCues(cues({{"Yes.", 1.0f, 1.0f}, {"then", 2.0f, 2.5f}}), {{1.0, 1.001, "Yes."}, {2.0, 2.5, "then"}});
    expectCues(cues({{"back.", 2.0f, 1.5f}, {"on", 3.0f, 3.5f}}), {{2.0, 2.001, "back."}, {3.0, 3.5, "on"}});
}

TEST(WordCueGroupingTest, WordsKeepTheirTextAndLineBreaksAreTrimmedFromTheCue) {
    expectCues(cues({{"\nHello ", 0.0f, 0.4f}, {"there\n", 0.5f, 0.9f}}), {{0.0, 0.9, "Hello  there"}});
}
