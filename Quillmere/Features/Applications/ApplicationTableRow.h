#pragma once

#include <string>

#include <QString>
#include <QVariant>

#include "Features/Applications/ApplicationsPresenter.h"

namespace quillmere {

// An application's row in the applications table: the presenter's texts, ordered by the
// presenter's rank (the page's sort picker decides, not the header).
struct ApplicationTableRow {
    ApplicationsPresenter::Row row;

    bool operator==(const ApplicationTableRow&) const = default;
    std::string key() const { return row.key; }
    static int columnCount() { return ApplicationsPresenter::columnCount; }
    static QVariant header(int column);
    static QVariant headerAlignment(int column);
    QVariant data(int column, int role) const;
};

} // namespace quillmere
