#include "QuillaryCore/Correction/EpisodeGlossary.hpp"

#include <gtest/gtest.h>

using namespace quillary;

namespace {

std::vector<GlossaryTerm> terms(std::string_view title, std::optional<std::string> description = std::nullopt,
                                std::string_view show = "", std::optional<std::string> author = std::nullopt,
                                std::string_view prompt = "") {
    return EpisodeGlossary::build(title, description, show, author, prompt).terms;
}

}  // namespace

TEST(EpisodeGlossary, WordSetsAreComplete) {
    EXPECT_EQ(EpisodeGlossary::stopwords().size(), 133u);
    EXPECT_EQ(EpisodeGlossary::commonWords().size(), 64u);
    EXPECT_TRUE(EpisodeGlossary::stopwords().contains("über"));
    EXPECT_TRUE(EpisodeGlossary::commonWords().contains("podcast"));
}

TEST(EpisodeGlossary, EmptyTextsGiveNoTerms) {
    EXPECT_TRUE(terms("").empty());
    EXPECT_TRUE(terms("", std::string(), "", std::string(), "").empty());
}

TEST(EpisodeGlossary, TitleNeedsNoCapitalButDescriptionsDo) {
    EXPECT_EQ(terms("im wirtschaftswunder und anna"),
              (std::vector<GlossaryTerm>{{"wirtschaftswunder", "title"}, {"anna", "title"}}));
    EXPECT_TRUE(terms("", std::string("im wirtschaftswunder und anna")).empty());
    EXPECT_EQ(terms("", std::string("Heute kommt Anna. The Welt")), (std::vector<GlossaryTerm>{{"Anna", "description"}}));
}

TEST(EpisodeGlossary, NeighbouringKeptWordsPairAcrossPunctuation) {
    EXPECT_EQ(terms("", std::string("Angela Merkel, Berlin")),
              (std::vector<GlossaryTerm>{{"Angela", "description"},
                                         {"Merkel", "description"},
                                         {"Berlin", "description"},
                                         {"Angela Merkel", "description"},
                                         {"Merkel Berlin", "description"}}));
    EXPECT_EQ(terms("O'Brien-Smith"), (std::vector<GlossaryTerm>{{"Brien", "title"}, {"Smith", "title"},
                                                                   {"Brien Smith", "title"}}));
}

TEST(EpisodeGlossary, NumbersScriptsAndMixedCase) {
    EXPECT_EQ(terms("", std::string("2024 ABC123 iPhone")),
              (std::vector<GlossaryTerm>{{"ABC123", "description"}, {"iPhone", "description"},
                                         {"ABC123 iPhone", "description"}}));
    EXPECT_EQ(terms("東京タワー", std::string("東京タワー Москва")),
              (std::vector<GlossaryTerm>{{"東京タワー", "title"}, {"Москва", "description"}}));
}

TEST(EpisodeGlossary, PromptPiecesAndCaseInsensitiveDeduplication) {
    EXPECT_EQ(terms("olaf", std::nullopt, "Die Show", std::string("Markus Lanz"), "Olaf Scholz,\nAI, x"),
              (std::vector<GlossaryTerm>{{"olaf", "title"},
                                         {"Show", "show"},
                                         {"Markus", "author"},
                                         {"Lanz", "author"},
                                         {"Markus Lanz", "author"},
                                         {"Scholz", "prompt"},
                                         {"AI", "prompt"}}));
}
