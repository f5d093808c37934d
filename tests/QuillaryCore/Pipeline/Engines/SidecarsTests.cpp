#include "QuillaryCore/Pipeline/Engines/Sidecars.hpp"

#include <gtest/gtest.h>

using quillary::Settings;
using quillary::Sidecars;

TEST(Sidecars, EachSaveSwitchTurnsOnItsOwnSidecarOnly) {
    struct Case {
        bool Settings::*save;
        bool Sidecars::*sidecar;
    };
    const Case cases[] = {
        {&Settings::saveSrt, &Sidecars::srt}, {&Settings::saveTxt, &Sidecars::txt}, {&Settings::saveHtml, &Sidecars::html},
        {&Settings::saveOkf, &Sidecars::okf}, {&Settings::saveVtt, &Sidecars::vtt}, {&Settings::saveCsv, &Sidecars::csv},
    };
    for (const auto& c : cases) {
        Settings settings;
        settings.saveSrt = settings.saveTxt = settings.saveHtml = false;
        settings.saveOkf = settings.saveVtt = settings.saveCsv = false;
        settings.*c.save = true;
        Sidecars expected;
        expected.*c.sidecar = true;
        EXPECT_EQ(Sidecars::from(settings), expected);
    }
}

TEST(Sidecars, AllTurnsOnEverySidecar) {
    const Sidecars all = Sidecars::all();
    for (bool on : {all.srt, all.txt, all.html, all.okf, all.vtt, all.csv}) EXPECT_TRUE(on);
}
