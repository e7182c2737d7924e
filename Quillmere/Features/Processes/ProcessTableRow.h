#pragma once

#include <string>

#include <QString>
#include <QVariant>

#include "Features/Processes/ProcessesPresenter.h"

namespace quillmere {

// A process's row in the processes table, keyed by pid. Texts become QStrings only when a cell is
// drawn or sorted, so a tick's thousand rows cost no conversions.
struct ProcessTableRow {
    ProcessesPresenter::Row row;

    bool operator==(const ProcessTableRow&) const = default;
    std::string key() const { return row.pidText; }
    static int columnCount() { return ProcessesPresenter::columnCount; }
    static QVariant header(int column);
    static QVariant headerAlignment(int column);
    QVariant data(int column, int role) const;
};

} // namespace quillmere
