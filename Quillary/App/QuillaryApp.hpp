#pragma once

// The application proper, once main has done the launch-time work: one
// instance per user, the main window and its menus, the event loop.
namespace quillary::app::QuillaryApp {

// Returns the process's exit status.
int main(int argc, char** argv);

}  // namespace quillary::app::QuillaryApp
