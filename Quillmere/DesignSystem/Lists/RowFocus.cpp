#include "DesignSystem/Lists/RowFocus.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAbstractItemView>
#include <QAccessible>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "DesignSystem/Access/ChildFocus.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Theme.h"

namespace quillmere::RowFocus {

namespace {

constexpr double kRowRingRadius = 6; // the row bands' corners
constexpr int kRowRevealMargin = 12;

bool movesCurrent(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

// Drawn over the viewport, which would paint its cells over a ring drawn beneath them; a child of
// the view rather than of the viewport, which moves its children as it scrolls. It shows only while
// the keyboard holds the view, and then repaints only where the ring was and goes: a layer over
// the whole viewport would have every tick repaint every cell and the card beneath them.
class RowRing final : public QWidget {
public:
    explicit RowRing(QAbstractItemView* view) : QWidget(view), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, &RowRing::refresh);
        if (QItemSelectionModel* selection = view->selectionModel())
            connect(selection, &QItemSelectionModel::currentChanged, this, &RowRing::currentMoved);
        // Rows that move under a re-sort or a tick take the current one along, and the view goes
        // with it: the row the keyboard is on stays where it stood on screen.
        if (QAbstractItemModel* model = view->model()) {
            connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &RowRing::noteRowPlace);
            connect(model, &QAbstractItemModel::layoutChanged, this, &RowRing::keepRowPlace);
            connect(model, &QAbstractItemModel::layoutChanged, this, &RowRing::refresh);
            connect(model, &QAbstractItemModel::rowsInserted, this, &RowRing::refresh);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &RowRing::refresh);
            connect(model, &QAbstractItemModel::modelReset, this, &RowRing::refresh);
        }
        hide(); // also once the view shows
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == view_) focusArrived(static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut: refresh(); break;
        case QEvent::KeyPress: {
            if (watched != view_) break;
            auto* key = static_cast<QKeyEvent*>(event);
            if (movesCurrent(key->key()) && !keyboard_) {
                keyboard_ = true;
                refresh();
            }
            // A table of rows goes to its first or last row, as a list does, not to the row's ends.
            if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && key->modifiers() == Qt::NoModifier &&
                view_->selectionBehavior() == QAbstractItemView::SelectRows) {
                toEnd(key->key() == Qt::Key_Home);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (keyboard_) {
                keyboard_ = false;
                refresh();
            }
            break;
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest: follow(); break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent* event) override {
        const QRect row = currentRow();
        // Painted whole (as the view repaints after a tick has moved its rows), the layer shows
        // the ring where the current row now stands and nowhere else.
        if (event->rect() == rect()) drawn_ = row;
        if (row.isEmpty()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::focusEdge(Theme::darkFor(view_)), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), kRowRingRadius, kRowRingRadius);
    }

private:
    // Over the viewport, wherever the header and the scroll bars leave it.
    void follow() {
        setGeometry(view_->viewport()->geometry());
        raise();
        refresh();
    }

    void refresh() {
        setVisible(keyboard_ && view_->hasFocus());
        const QRect row = currentRow();
        if (row == drawn_) return;
        // The pen's antialiased edge may reach a pixel beyond the row.
        for (const QRect& r : {drawn_, row})
            if (!r.isEmpty()) update(r.adjusted(-1, -1, 1, 1));
        drawn_ = row;
    }

    // The current row across every column, in viewport coordinates; empty while none shows.
    QRect currentRow() const {
        if (!keyboard_ || !view_->hasFocus()) return {};
        const QModelIndex current = view_->currentIndex();
        if (!current.isValid()) return {};
        QRect row;
        const QAbstractItemModel* model = current.model();
        for (int c = 0; c < model->columnCount(current.parent()); ++c)
            row |= view_->visualRect(model->index(current.row(), c, current.parent()));
        return row;
    }

    void focusArrived(Qt::FocusReason reason) {
        // A menu or another window handing the focus back leaves the ring as it was.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return refresh();
        keyboard_ = showsRing(reason, keyboard_);
        if (keyboard_) {
            ensureCurrent();
            // After whatever else brings the focused widget into view, which knows only the
            // whole view and would show its top.
            QTimer::singleShot(0, this, [ring = QPointer<RowRing>(this)] {
                if (ring) ring->reveal();
            });
        }
        refresh();
    }

    // The selected row, else the first: the arrows then start from what the user sees chosen.
    void ensureCurrent() {
        QItemSelectionModel* selection = view_->selectionModel();
        const QAbstractItemModel* model = view_->model();
        if (!selection || !model || view_->currentIndex().isValid() || model->rowCount(view_->rootIndex()) == 0) return;
        QModelIndex row;
        if (const QModelIndexList selected = selection->selectedRows(); !selected.isEmpty()) row = selected.front();
        else row = model->index(0, 0, view_->rootIndex());
        selection->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    }

    void toEnd(bool first) {
        const QAbstractItemModel* model = view_->model();
        const int rows = model ? model->rowCount(view_->rootIndex()) : 0;
        if (rows == 0 || !view_->selectionModel()) return;
        const int column = std::max(view_->currentIndex().column(), 0);
        const QModelIndex to = model->index(first ? 0 : rows - 1, column, view_->rootIndex());
        view_->selectionModel()->setCurrentIndex(to, view_->selectionMode() == QAbstractItemView::NoSelection
                                                         ? QItemSelectionModel::NoUpdate
                                                         : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(to);
    }

    void currentMoved() {
        refresh();
        if (keyboard_ && view_->hasFocus()) reveal();
    }

    // Where the current row stands in the viewport before a re-sort, while the keyboard holds it and
    // it is in sight.
    void noteRowPlace() {
        rowTop_.reset();
        const QRect row = currentRow();
        if (!row.isEmpty() && view_->viewport()->rect().intersects(row)) rowTop_ = row.top();
    }

    // After it: the view scrolls by as much as the row moved, so the row stays put and the others
    // move round it; where the view cannot scroll that far, the row is brought into sight.
    void keepRowPlace() {
        const auto before = std::exchange(rowTop_, std::nullopt);
        const QRect row = currentRow();
        if (!before || row.isEmpty()) return;
        QScrollBar* bar = view_->verticalScrollBar();
        if (view_->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) bar->setValue(bar->value() + row.top() - *before);
        if (!view_->viewport()->rect().contains(currentRow())) reveal();
    }

    // The view scrolls itself to its current row; a view as tall as its rows lives in a page that
    // scrolls instead, and that page is asked to show the row.
    void reveal() {
        const QRect row = currentRow();
        if (row.isEmpty()) return;
        view_->scrollTo(view_->currentIndex());
        for (QWidget* w = view_->parentWidget(); w; w = w->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(w);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(view_)) continue;
            const QRect shown = currentRow();
            const QPoint centre = view_->viewport()->mapTo(area->widget(), shown.center());
            area->ensureVisible(centre.x(), centre.y(), 0, shown.height() / 2 + kRowRevealMargin);
            break;
        }
    }

    QAbstractItemView* view_;
    bool keyboard_ = false; // the ring shows only while the keyboard brought or moves the focus
    QRect drawn_;           // where the ring stands now
    std::optional<int> rowTop_; // the current row's top in the viewport, across a re-sort
};

// An empty view has no row to show the focus on or to read: it leaves the Tab order until rows
// come, as a list replaced by its empty state does, and hands the focus back if it held it.
class EmptyIsNoStop final : public QObject {
public:
    explicit EmptyIsNoStop(QAbstractItemView* view) : QObject(view), view_(view) {
        if (QAbstractItemModel* model = view->model()) {
            for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
                connect(model, changed, this, &EmptyIsNoStop::follow);
            connect(model, &QAbstractItemModel::modelReset, this, &EmptyIsNoStop::follow);
        }
        follow();
    }

private:
    void follow() {
        const QAbstractItemModel* model = view_->model();
        const bool empty = !model || model->rowCount(view_->rootIndex()) == 0;
        if (empty && !policy_) {
            policy_ = view_->focusPolicy();
            FocusHandOff::stepBack(view_);
            view_->setFocusPolicy(Qt::NoFocus);
        } else if (!empty && policy_) {
            view_->setFocusPolicy(*policy_);
            policy_.reset();
        }
    }

    QAbstractItemView* view_;
    std::optional<Qt::FocusPolicy> policy_; // the view's own, while it is empty
};

// A model reset (rows all made anew) forgets the current row: while the keyboard holds the view it
// stays at the place it had, on the row now there (the last, when fewer came back).
class KeepsPlace final : public QObject {
public:
    explicit KeepsPlace(QAbstractItemView* view) : QObject(view), view_(view) {
        QAbstractItemModel* model = view->model();
        if (!model) return;
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            const QModelIndex current = view_->currentIndex();
            place_ = view_->hasFocus() && current.isValid() ? std::optional(std::pair(current.row(), current.column())) : std::nullopt;
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            const auto place = std::exchange(place_, std::nullopt);
            const QAbstractItemModel* model = view_->model();
            const int rows = model->rowCount(view_->rootIndex());
            if (!place || rows == 0 || !view_->selectionModel() || view_->currentIndex().isValid()) return;
            const QModelIndex to = model->index(std::min(place->first, rows - 1), place->second, view_->rootIndex());
            view_->selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
        });
    }

private:
    QAbstractItemView* view_;
    std::optional<std::pair<int, int>> place_; // row and column, from the reset's start to its end
};

// The accessible child that stands for the current row: its current cell.
int currentCell(QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    QAccessibleInterface* self = current.isValid() ? QAccessible::queryAccessibleInterface(view) : nullptr;
    QAccessibleTableInterface* table = self ? self->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
    return cell ? self->indexOfChild(cell) : -1;
}

} // namespace

void apply(QAbstractItemView* view) {
    view->setTabKeyNavigation(false);
    new RowRing(view);
    new EmptyIsNoStop(view);
    new KeepsPlace(view);
    // After the ring, whose making a row current as the focus comes is heard only as this says.
    ChildFocus::apply(view, [view] { return currentCell(view); });
}

} // namespace quillmere::RowFocus
