#include "Features/Processes/ProcessTableRow.h"

#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace P = ProcessesPresenter;

QVariant ProcessTableRow::header(int column) { return qs(P::header(column)); }

// Figures trailing, texts leading.
QVariant ProcessTableRow::headerAlignment(int column) {
    return column == P::pid || column == P::cpu || column == P::memory ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                                       : QVariant();
}

QVariant ProcessTableRow::data(int column, int role) const {
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case P::name: return qs(row.name);
        case P::pid: return qs(row.pidText);
        case P::cpu: return qs(row.cpu);
        case P::memory: return qs(row.memory);
        case P::user: return qs(row.user);
        case P::app: return qs(row.app);
        default: return {};
        }
    case Roles::sort:
        switch (column) {
        case P::name: return qs(row.name);
        case P::pid: return row.pid;
        case P::cpu: return row.cpuValue;
        case P::memory: return static_cast<qulonglong>(row.memoryValue);
        case P::user: return qs(row.user);
        default: return {};
        }
    // The snapshot lists processes by pid, so ties in pid order keep its order; unlike a position,
    // a pid does not shift when another process comes or goes, which would touch every row.
    case Roles::order: return static_cast<qlonglong>(row.pid);
    case Roles::foreground: return column == P::app ? QVariant(int(Foreground::secondary)) : QVariant();
    case Qt::TextAlignmentRole: return headerAlignment(column);
    default: return {};
    }
}

} // namespace quillmere
