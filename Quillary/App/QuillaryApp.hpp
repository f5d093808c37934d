#pragma once

#include "QuillaryCore/Models/Settings.hpp"

// The application proper, once main has done the launch-time work: one
// instance per user, the main window and its menus, the event loop.
namespace quillary::app::QuillaryApp {

// `settings`: settings.yaml as the launch read it. Returns the process's
// exit status.
int main(int argc, char** argv, const Settings& settings);

}  // namespace quillary::app::QuillaryApp
