#include "QuillaryCore/Security/URLSafetyError.hpp"

#include <fmt/format.h>

namespace quillary {

URLSafetyError::URLSafetyError(Kind kind, std::string detail, std::string message)
    : platform::Error(std::move(message)), kind_(kind), detail_(std::move(detail)) {}

URLSafetyError URLSafetyError::refusedScheme(std::string scheme) {
    std::string message = fmt::format("Only http and https addresses can be fetched, not \"{}\".", scheme);
    return URLSafetyError(Kind::refusedScheme, std::move(scheme), std::move(message));
}

URLSafetyError URLSafetyError::privateHost(std::string host) {
    std::string message = fmt::format("The address points to a private or local host ({}) and is not fetched.", host);
    return URLSafetyError(Kind::privateHost, std::move(host), std::move(message));
}

URLSafetyError URLSafetyError::empty() { return URLSafetyError(Kind::empty, "", "The address is empty."); }

URLSafetyError URLSafetyError::noHost() {
    return URLSafetyError(Kind::noHost, "", "The address is not valid: it names no host.");
}

std::string URLSafetyError::logDescription() const {
    switch (kind_) {
        case Kind::refusedScheme: return fmt::format("refusedScheme(\"{}\")", detail_);
        case Kind::privateHost: return fmt::format("privateHost(\"{}\")", detail_);
        case Kind::empty: return "empty";
        case Kind::noHost: return "noHost";
    }
    return "noHost";
}

}  // namespace quillary
