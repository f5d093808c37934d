#include "QuillaryCore/Distribution/UpdateChecker.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Http/Url.hpp"
#include "QuillaryCore/Security/URLSafety.hpp"

namespace quillary {
namespace {

constexpr std::int64_t kMaxAnswerBytes = 1'000'000;
constexpr double kTimeoutSeconds = 15;

std::vector<long long> numbers(const std::string& version) {
    std::vector<long long> pieces;
    std::istringstream in(version);
    for (std::string piece; std::getline(in, piece, '.');) {
        if (piece.empty()) continue;
        bool plain = std::all_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isdigit(c); });
        pieces.push_back(plain && piece.size() < 18 ? std::stoll(piece) : 0);
    }
    return pieces;
}

}  // namespace

UpdateChecker::UpdateChecker(std::string repo, std::string currentVersion, std::string apiBase, std::string webBase)
    : repo_(std::move(repo)),
      currentVersion_(std::move(currentVersion)),
      apiBase_(std::move(apiBase)),
      webBase_(std::move(webBase)) {}

UpdateChecker::UpdateInfo UpdateChecker::checkForUpdate(const RedirectValidatingSession& session,
                                                        std::stop_token stop) const {
    const std::string address = URLSafety::safeURL(apiBase_ + "/repos/" + repo_ + "/releases/latest", false, session.policy());
    if (!platform::http::Url::parse(address)) throw URLSafetyError::empty();
    const std::string body = URLSafety::boundedData(address, kMaxAnswerBytes, kTimeoutSeconds, std::nullopt, session, stop);
    const nlohmann::json answer = nlohmann::json::parse(body);

    std::string tag;
    std::string releasePage;
    if (answer.is_object()) {
        if (auto found = answer.find("tag_name"); found != answer.end() && found->is_string()) tag = found->get<std::string>();
        if (auto found = answer.find("html_url"); found != answer.end() && found->is_string()) {
            releasePage = found->get<std::string>();
        }
    }
    if (releasePage.empty()) releasePage = webBase_ + "/" + repo_ + "/releases";
    const std::string latest = normalizeTag(tag);
    return UpdateInfo{latest, currentVersion_, compare(latest, currentVersion_), releasePage};
}

std::string UpdateChecker::normalizeTag(const std::string& tag) {
    size_t begin = tag.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    std::string text = tag.substr(begin, tag.find_last_not_of(" \t") - begin + 1);
    if (text.front() == 'v' || text.front() == 'V') text.erase(0, 1);
    return text;
}

bool UpdateChecker::compare(const std::string& a, const std::string& isNewerThan) {
    if (a.empty()) return false;
    std::vector<long long> left = numbers(normalizeTag(a));
    std::vector<long long> right = numbers(normalizeTag(isNewerThan));
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        long long x = i < left.size() ? left[i] : 0;
        long long y = i < right.size() ? right[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace quillary
