/*
 * Answers a table's questions by column and role from one presenter row whose texts are already
 * formatted. An invalid QVariant means the row has nothing to say for that role, which leaves the
 * choice to the view.
 */
#include "Features/Applications/ApplicationTableRow.h"

#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace P = ApplicationsPresenter;

QVariant ApplicationTableRow::header(int column) { return qs(P::header(column)); }

// The figures trail, under titles that trail too.
QVariant ApplicationTableRow::headerAlignment(int column) {
    return column == P::application ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
}

QVariant ApplicationTableRow::data(int column, int role) const {
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case P::application: return qs(row.name);
        case P::cpu: return qs(row.cpu);
        case P::memory: return qs(row.memory);
        case P::energy: return qs(row.energy);
        case P::diskWrite: return qs(row.diskWrite);
        case P::netIn: return qs(row.netIn);
        default: return {};
        }
    case Roles::sort:
    // The rank answers for each column alike, so sorting cannot depart from the presenter's order.
    // Sorting by the texts would put "10%" before "9%".
    case Roles::order: return static_cast<qlonglong>(row.rank);
    // The badge belongs to the name column alone, and is unset for an application with fewer than
    // two processes.
    case Roles::badge: return column == P::application && row.badge ? QVariant(qs(*row.badge)) : QVariant();
    case Qt::DecorationRole:
        // Drawn for a 2x screen, so it stays sharp where the table is scaled.
        return column == P::application ? QVariant(AppIcon::pixmap(row.key, 20, 2.0)) : QVariant();
    case Qt::TextAlignmentRole: return headerAlignment(column);
    default: return {};
    }
}

} // namespace quillmere
