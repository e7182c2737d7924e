/*
 * Writes a date and clock time in the order of day and month that the system's locale uses.
 */
#include "Features/Shared/LocalDate.h"

#include <QDateTime>
#include <QLocale>

#include "DesignSystem/Charts/AxisChart.h"
#include "DesignSystem/Text.h"

namespace quillmere {

std::string abbreviatedDateTime(Date date) {
    const QLocale locale = QLocale::system();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date));
    const QString order = locale.dateFormat(QLocale::ShortFormat);
    // Takes the order from the short format: "dd.MM.yy" has d before M and gives "14 Dec 2026",
    // while "M/d/yy" gives "Dec 14, 2026".
    const bool dayFirst = order.indexOf(QLatin1Char('d')) < order.indexOf(QLatin1Char('M'));
    const QString day = locale.toString(when.date(), dayFirst ? QStringLiteral("d MMM yyyy") : QStringLiteral("MMM d, yyyy"));
    return ss(day + QStringLiteral(" at ") + AxisChart::clockTime(date));
}

} // namespace quillmere
