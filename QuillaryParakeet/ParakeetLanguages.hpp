#pragma once

#include <optional>
#include <set>
#include <string>

// The languages Parakeet is asked to transcribe, and the language part of a
// code such as "de-AT".
namespace quillary::parakeet::ParakeetLanguages {

// The 25 lower-case codes.
const std::set<std::string>& supported();
// The first piece of the code between "-", in lower case, once spaces and
// tabs are trimmed; none for an absent code or one without a piece.
std::optional<std::string> normalize(const std::optional<std::string>& code);
bool supports(const std::optional<std::string>& code);

}  // namespace quillary::parakeet::ParakeetLanguages
