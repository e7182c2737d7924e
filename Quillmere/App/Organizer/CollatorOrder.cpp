#include "App/Organizer/CollatorOrder.h"

#include <memory>
#include <string>
#include <unordered_map>

#include <QCollator>
#include <QLocale>

namespace quillmere::CollatorOrder {

namespace {

struct Keys {
    QCollator collator;
    std::unordered_map<std::string, QCollatorSortKey> cache;

    Keys() {
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    const QCollatorSortKey& key(std::string_view text) {
        auto it = cache.find(std::string(text));
        if (it == cache.end())
            it = cache.emplace(std::string(text),
                               collator.sortKey(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
                     .first;
        return it->second;
    }
};

} // namespace

TextOrder::Compare make() {
    // Qt's collator compares code points in the C locale, ignoring numeric mode and case; there the
    // core's own order keeps "file2" before "file10" and "a" beside "A".
    if (QLocale().language() == QLocale::C) return TextOrder::standard;
    auto keys = std::make_shared<Keys>();
    return [keys](std::string_view a, std::string_view b) {
        const int c = keys->key(a).compare(keys->key(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
}

} // namespace quillmere::CollatorOrder
