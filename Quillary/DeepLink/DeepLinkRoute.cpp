#include "Quillary/DeepLink/DeepLinkRoute.hpp"

#include <QUrl>
#include <QUrlQuery>

#include "QuillaryCore/YouTube/YouTubeLinkRules.hpp"
#include "QuillaryCore/YouTube/YouTubeURL.hpp"

namespace quillary::app {
namespace {

bool isYouTubeAddress(const std::string& text) {
    const QUrl address(QString::fromStdString(text), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != "https" && address.scheme() != "http")) return false;
    if (!address.userInfo().isEmpty()) return false;
    const std::string host = address.host().toLower().toStdString();
    if (!YouTubeLinkRules::isOnYouTubeDomain(host) && host != "youtu.be") return false;
    try {
        YouTubeURL::parse(text);
        return true;
    } catch (const YouTubeURLError&) {
        return false;
    }
}

}  // namespace

DeepLinkRoute DeepLinkRoute::classify(const QUrl& link) {
    const DeepLinkRoute ignored{Ignored{}};
    if (link.scheme() != "quillary" || link.host() != "youtube" || !link.hasQuery()) return ignored;
    const QUrlQuery query(link);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (QUrl::fromPercentEncoding(name.toUtf8()) != "url") continue;
        const std::string decoded = QUrl::fromPercentEncoding(value.toUtf8()).toStdString();
        if (decoded.empty() || !isYouTubeAddress(decoded)) return ignored;
        return DeepLinkRoute{YouTube{decoded}};
    }
    return ignored;
}

}  // namespace quillary::app
