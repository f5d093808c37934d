#pragma once

#include <exception>
#include <set>
#include <string>
#include <string_view>

#include "QuillaryCore/Diagnostics/LogLine.hpp"

namespace quillary::LogRedaction {

// Context keys (lower-case) whose values never leave the machine.
const std::set<std::string>& sensitiveKeys();

// Web and file addresses, home paths and e-mail addresses replaced.
std::string scrub(std::string_view text);
std::string scrubSnapshot(std::string_view text);
// A caught error's text for the log: the logDescription() of the system's
// own errors, what() of any other.
std::string errorLogText(const std::exception& error);
// The same for an error held for later; "an unknown error" for one that is
// no std::exception.
std::string errorLogText(const std::exception_ptr& error);
// The same, scrubbed: tools repeat the signed addresses and cookie paths they
// were given in their error output.
std::string scrubbedError(const std::exception& error);
// A line in the layout of LogLine::formatted, safe to share.
std::string redact(const LogLine& line);

}  // namespace quillary::LogRedaction
