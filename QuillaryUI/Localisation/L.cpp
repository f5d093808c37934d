#include "QuillaryUI/Localisation/L.hpp"

#include <QLocale>

#include "QuillaryUI/Localisation/Localised.hpp"

namespace quillary::ui {

QString L(std::string_view key, std::initializer_list<long long> values) {
    const TextTable& table = Localised::activeTable();
    auto found = table.find(key);
    QString text = QString::fromUtf8(found == table.end() ? key : std::string_view(found->second));
    const QLocale locale;
    for (long long value : values) {
        const qsizetype at = text.indexOf("%lld");
        if (at < 0) break;
        text.replace(at, 4, locale.toString(value));
    }
    return text;
}

QString LText(std::string_view key, std::initializer_list<QString> values) {
    QString text = L(key);
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf("%@", from);
        if (at < 0) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

QString LDynamic(std::string_view key) { return L(key); }

}  // namespace quillary::ui
