#pragma once

#include <string>

namespace quillary::pro::QuillaryPro {

// The automation module's version: the core's.
std::string version();

}  // namespace quillary::pro::QuillaryPro
