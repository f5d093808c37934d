#include "QuillaryUI/Support/LinkForLog.hpp"

#include <QUrl>

namespace quillary::ui {

std::string linkForLog(const std::string& link) {
    const std::string beforeQuery = link.substr(0, link.find_first_of("?#"));
    const QUrl url(QString::fromStdString(beforeQuery));
    if (!url.isValid() || url.userInfo().isEmpty()) return beforeQuery;
    return url.adjusted(QUrl::RemoveUserInfo).toString().toStdString();
}

}  // namespace quillary::ui
