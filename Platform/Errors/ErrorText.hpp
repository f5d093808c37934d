#pragma once

#include <exception>
#include <string>

namespace platform {

// The what() of a caught error, for logs and for errors that wrap another;
// "an unknown error" for anything not derived from std::exception.
std::string errorText(const std::exception_ptr& error);

}  // namespace platform
