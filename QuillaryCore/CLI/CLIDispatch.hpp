#pragma once

#include <string>
#include <vector>

// What the companion tool's dispatcher answers to.
namespace quillary::CLIDispatch {

// The top-level words the dispatcher handles; word for word the catalogue's
// top-level commands.
const std::vector<std::string>& handledCommands();

}  // namespace quillary::CLIDispatch
