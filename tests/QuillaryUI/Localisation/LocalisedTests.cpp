#include "QuillaryUI/Localisation/Localised.hpp"

#include <gtest/gtest.h>

#include "QuillaryUI/Localisation/L.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

class LocalisedTest : public ::testing::Test {
protected:
    LocalisedTest() { LogStore::shared().clear(); }
    ~LocalisedTest() override { Localised::configure("en"); }
};

TEST_F(LocalisedTest, AnExactCodeIsTakenWithoutLogging) {
    EXPECT_EQ(Localised::configure("de", {"en-US"}), "de");
    EXPECT_TRUE(Localised::isGermanInEffect());
    EXPECT_EQ(L("Undo"), "Widerrufen");
    EXPECT_TRUE(testing::loggedLines("Localisation").empty());
}

TEST_F(LocalisedTest, OtherValuesTakeTheSystemRoadByBaseCode) {
    EXPECT_EQ(Localised::configure("system", {"fr-FR", "de-AT", "en-US"}), "de");
    EXPECT_EQ(testing::loggedLines("Localisation"),
              (std::vector<std::string>{
                  "Localisation: system resolution preferred=fr-FR,de-AT,en-US shipped=de,en picked=de"}));
    for (const char* unrecognised : {"DE", "German"}) EXPECT_EQ(Localised::configure(unrecognised, {"en_GB"}), "en");
}

TEST_F(LocalisedTest, NoMatchFallsBackToEnglishAndNoEnglishToTheSystem) {
    EXPECT_EQ(Localised::configure("system", {"pt-BR"}), "en");
    EXPECT_EQ(testing::loggedLines("Localisation").back(),
              "Localisation: system resolution preferred=pt-BR shipped=de,en picked=en");
    const LanguageTables germanOnlyMissing{{{"en", TextTable{}}}};
    EXPECT_EQ(Localised::configure("de", {"en-US"}, germanOnlyMissing), "en");
    const LanguageTables none{};
    EXPECT_EQ(Localised::configure("en", {"en-US"}, none), "system");
}

TEST_F(LocalisedTest, MissingKeysShowInEnglishWithTheirNumbersFilledIn) {
    Localised::configure("de");
    EXPECT_EQ(L("A text added later"), "A text added later");
    EXPECT_EQ(L("%lld episodes", {12}), "12 Folgen");
    Localised::configure("en");
    EXPECT_EQ(L("Loading your library… (%lld / %lld)", {3, 2}), "Loading your library… (3 / 2)");
}

TEST(LocalisedBaseCodeTest, IsThePartBeforeTheFirstSeparatorLowerCased) {
    EXPECT_EQ(Localised::baseCode("de-AT"), "de");
    EXPECT_EQ(Localised::baseCode("EN_us"), "en");
    EXPECT_EQ(Localised::baseCode("zh-Hans-CN"), "zh");
    EXPECT_EQ(Localised::baseCode("FR"), "fr");
}

}  // namespace
}  // namespace quillary::ui
