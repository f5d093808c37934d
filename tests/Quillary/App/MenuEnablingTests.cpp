#include "Quillary/App/MenuEnabling.hpp"

#include <gtest/gtest.h>

using quillary::QueueRunState;
using quillary::app::isEnabled;
using quillary::app::MenuCommand;
using quillary::ui::MenuState;

namespace {

MenuState state(QueueRunState run, bool selection = false, bool transcript = false) {
    MenuState menu;
    menu.runState = run;
    menu.hasLibrarySelection = selection;
    menu.hasOpenTranscript = transcript;
    return menu;
}

TEST(MenuEnablingTest, QueueItemsFollowTheRunState) {
    // start, pause, resume, stop, stopAfterCurrent
    const std::vector<std::pair<QueueRunState, std::array<bool, 5>>> table{
        {QueueRunState::stopped, {true, false, false, false, false}},
        {QueueRunState::running, {false, true, false, true, true}},
        {QueueRunState::pausing, {false, false, false, true, false}},
        {QueueRunState::paused, {false, false, true, true, false}},
    };
    const std::array<MenuCommand, 5> commands{MenuCommand::start, MenuCommand::pause, MenuCommand::resume,
                                              MenuCommand::stop, MenuCommand::stopAfterCurrent};
    for (const auto& [run, expected] : table) {
        for (std::size_t index = 0; index < commands.size(); ++index) {
            EXPECT_EQ(isEnabled(commands[index], state(run)), expected[index]) << int(run) << " " << index;
        }
    }
}

TEST(MenuEnablingTest, LibraryItemsFollowTheSelectionAndFindTheOpenTranscript) {
    const MenuState selected = state(QueueRunState::stopped, true, false);
    for (MenuCommand command : {MenuCommand::transcribeNext, MenuCommand::addToUpNext, MenuCommand::exportTranscripts,
                                MenuCommand::reveal}) {
        EXPECT_TRUE(isEnabled(command, selected));
        EXPECT_FALSE(isEnabled(command, state(QueueRunState::stopped)));
    }
    EXPECT_FALSE(isEnabled(MenuCommand::find, selected));
    EXPECT_TRUE(isEnabled(MenuCommand::find, state(QueueRunState::stopped, true, true)));
}

TEST(MenuEnablingTest, NoFocusedWindowDisablesEveryConditionalItem) {
    for (MenuCommand command : {MenuCommand::start, MenuCommand::pause, MenuCommand::resume, MenuCommand::stop,
                                MenuCommand::stopAfterCurrent, MenuCommand::transcribeNext, MenuCommand::addToUpNext,
                                MenuCommand::find, MenuCommand::exportTranscripts, MenuCommand::reveal}) {
        EXPECT_FALSE(isEnabled(command, std::nullopt));
    }
}

}  // namespace
