#pragma once

#include <optional>
#include <string>

#include "QuillaryCore/Models/Show.hpp"

namespace quillary {

// The names a show is shown by, computed on each read and never stored. The
// handle reads the show's link with the YouTube and Instagram grammars, which
// sit above the records, so these live here rather than on Show.

// The first that is not blank, as stored: the custom title, the title, the
// display handle, the author; else the slug.
std::string displayName(const Show& show);
// The first that is not blank: the creator, the display handle, the author.
std::optional<std::string> displayAuthor(const Show& show);
// "@name" of a YouTube handle link or an Instagram profile or story link. A
// YouTube show with another link falls back to an author written "@name".
std::optional<std::string> displayHandle(const Show& show);

}  // namespace quillary
