/*
 * Gives a keyed table model three row lists in turn, the last one empty, and checks that rows are
 * matched by key and edited in place. A small row type supplies the key, equality, header and cell
 * data. Signal counters and a persistent index show how the model got to each state, not just its
 * final content; they are attached after the first fill, so they record only the later updates.
 */
#include <gtest/gtest.h>

#include <QPersistentModelIndex>

#include "DesignSystem/Lists/KeyedRowsModel.h"

using namespace quillmere;

namespace {

struct ProcessRow {
    std::string pid;
    std::string name;
    double cpu = 0;

    bool operator==(const ProcessRow&) const = default;
    std::string key() const { return pid; }
    static int columnCount() { return 2; }
    static QVariant header(int column) { return column == 0 ? QStringLiteral("Name") : QStringLiteral("CPU"); }
    QVariant data(int column, int role) const {
        // Sorting gets the number itself: as text, 10 would come before 9.
        if (role == Roles::sort) return column == 0 ? QVariant(QString::fromStdString(name)) : QVariant(cpu);
        if (role == Qt::DisplayRole) return column == 0 ? QString::fromStdString(name) : QString::number(cpu);
        return {};
    }
};

std::vector<std::string> keys(const KeyedRowsModel<ProcessRow>& model) {
    std::vector<std::string> out;
    for (const auto& row : model.rows()) out.push_back(row.pid);
    return out;
}

} // namespace

TEST(KeyedRowsModel, UpdatesRowsInPlaceByKey) {
    KeyedRowsModel<ProcessRow> model;
    model.setRows({{"1", "init", 0.1}, {"20", "bash", 0.0}, {"30", "cc1plus", 0.9}, {"40", "ld", 0.2}});
    const QPersistentModelIndex selected = model.index(2, 0); // cc1plus, as a view's selection holds it

    std::vector<int> changed;
    int removed = 0;
    int inserted = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex& bottom) {
                         for (int r = top.row(); r <= bottom.row(); ++r) changed.push_back(r);
                     });
    // Both ends of the range are included, hence the + 1. bash (row 1) and ld (row 3) are not
    // adjacent, so their removals are summed over signals.
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });

    // bash and ld quit, cc1plus changed, init is unchanged, make started (given twice).
    model.setRows({{"50", "make", 0.3}, {"30", "cc1plus", 0.95}, {"1", "init", 0.1}, {"50", "make again", 0.0}});
    // Kept rows stay in their old order although the new list names 30 before 1; the new key comes
    // last, once.
    EXPECT_EQ(keys(model), (std::vector<std::string>{"1", "30", "50"}));
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(inserted, 1);
    // cc1plus was row 2 and is reported as row 1, so its change is signalled after bash has gone.
    EXPECT_EQ(changed, (std::vector<int>{1})); // only the row that differs
    EXPECT_EQ(selected.row(), 1);             // the selection followed its row
    EXPECT_EQ(selected.data().toString(), QStringLiteral("cc1plus"));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("make"));
    EXPECT_EQ(model.data(model.index(1, 1), Roles::sort).toDouble(), 0.95);
    EXPECT_EQ(model.data(model.index(1, 0), Roles::key).toString(), QStringLiteral("30"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("CPU"));

    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(selected.isValid());
}
