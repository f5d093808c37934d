#include "HollowfenCore/Hub/HubPathRules.hpp"

#include <vector>

#include <fmt/format.h>

#include "HollowfenCore/Hub/HubError.hpp"

namespace hollowfen {
namespace {

constexpr std::size_t maxPathBytes = 1024;

[[noreturn]] void refuse(std::string_view what, std::string_view text, std::string_view why) {
    throw HubError(HubError::Kind::unsafePath,
                   fmt::format("The hub gave the {} \"{}\", which {}; nothing was written for it.", what, text, why));
}

std::vector<std::string_view> parts(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = text.find('/', start);
        pieces.push_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return pieces;
        start = slash + 1;
    }
}

bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

void checkCommon(std::string_view what, std::string_view text) {
    if (text.empty()) refuse(what, text, "is empty");
    if (text.size() > maxPathBytes) refuse(what, text.substr(0, 64), "is too long");
    if (text.front() == '/') refuse(what, text, "is an absolute path");
    if (text.find('\\') != std::string_view::npos) refuse(what, text, "holds a backslash");
    for (std::string_view part : parts(text)) {
        if (part.empty()) refuse(what, text, "has an empty folder name");
        if (part == "." || part == "..") refuse(what, text, "steps out of its folder");
    }
}

}  // namespace

std::filesystem::path HubPathRules::checkedRepoId(std::string_view id) {
    checkCommon("repository id", id);
    if (parts(id).size() > 2) refuse("repository id", id, "is not of the form owner/name");
    for (char c : id) {
        if (c != '/' && !isIdCharacter(c)) refuse("repository id", id, "holds characters a repository id cannot have");
    }
    return std::filesystem::path(std::string(id));
}

std::filesystem::path HubPathRules::checkedRepoPath(std::string_view path) {
    checkCommon("file path", path);
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F) refuse("file path", path, "holds control characters");
    }
    if (parts(path).front() == ".cache") refuse("file path", path, "lies in the download bookkeeping folder");
    return std::filesystem::path(std::string(path));
}

}  // namespace hollowfen
