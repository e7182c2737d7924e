/*
 * Supplies the text rules for searching, ordering and counting as a set of functions built on Qt's
 * locale support. The set is made once, but ranks and grouped ask for the default locale on each
 * call.
 */
#include "Features/Storage/Files/FileListLocale.h"

#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QLocale>

#include "DesignSystem/Text.h"

namespace quillmere::FileListLocale {

const LocaleRules& rules() {
    static const LocaleRules rules{
        .contains = [](std::string_view text, std::string_view part) {
            return qs(text).contains(qs(part), Qt::CaseInsensitive);
        },
        .ranks = [](const std::vector<std::string_view>& names) {
            // Qt compares plain code points under the C locale, whatever the options: take English
            // order there, so names still sort as people expect.
            QLocale locale;
            if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
            QCollator collator(locale);
            // Runs of digits compare as numbers, so "file2" comes before "file10".
            collator.setNumericMode(true);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            std::vector<QCollatorSortKey> keys;
            keys.reserve(names.size());
            for (auto name : names) keys.push_back(collator.sortKey(qs(name)));
            std::vector<size_t> order(names.size());
            // The names stay where they are and their indices are sorted, so each rank can be
            // written back to its name's own position.
            std::iota(order.begin(), order.end(), size_t{0});
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
            std::vector<int> ranks(names.size());
            int rank = 0;
            for (size_t i = 0; i < order.size(); ++i) {
                // Names that compare equal share a rank. For "b", "A", "a" the sorted indices are
                // 1, 2, 0 and the result is 1, 0, 0, which leaves the caller free to break ties by
                // something else.
                if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0) ++rank;
                ranks[order[i]] = rank;
            }
            return ranks;
        },
        .grouped = [](int64_t count) { return QLocale().toString(static_cast<qlonglong>(count)).toStdString(); }};
    return rules;
}

} // namespace quillmere::FileListLocale
