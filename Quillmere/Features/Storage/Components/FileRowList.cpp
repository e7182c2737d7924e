#include "Features/Storage/Components/FileRowList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>

#include "DesignSystem/Access/ChildFocus.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/Text.h"
#include "Features/Storage/Components/FileRow.h"
#include "Features/Storage/Components/FileRowModel.h"

namespace quillmere {

namespace P = FileRowPresenter;

namespace {

constexpr int kViewMargin = 16; // kept clear round a row the keyboard brings into view
constexpr int kViewMarginBelow = 72; // clear of a selection bar over the foot of the page

const QString& toggle() { return QAccessibleActionInterface::toggleAction(); }
const QString& press() { return QAccessibleActionInterface::pressAction(); }
const QString& showMenu() { return QAccessibleActionInterface::showMenuAction(); }

// The keys that do what a row's button or menu entry does.
QString keyFor(const FileRowItem& item, P::MenuAction action) {
    switch (action) {
    case P::MenuAction::openFolder: return QStringLiteral("Return");
    case P::MenuAction::reveal: return item.opens ? QString() : QStringLiteral("Return");
    case P::MenuAction::remove: return QStringLiteral("Delete");
    case P::MenuAction::open:
    case P::MenuAction::copyPath: break;
    }
    return {};
}

QString keyFor(const FileRowItem& item, P::Part part) {
    switch (part) {
    case P::Part::tick: return QStringLiteral("Space");
    case P::Part::reveal: return keyFor(item, P::MenuAction::reveal);
    case P::Part::remove: return keyFor(item, P::MenuAction::remove);
    case P::Part::open: return keyFor(item, P::MenuAction::openFolder);
    case P::Part::none: break;
    }
    return {};
}

// The parts of a row a reader hears, in the order they stand: the tick box, then the buttons.
std::vector<P::Part> heardParts(const P::Geometry& geometry) {
    std::vector<P::Part> parts;
    if (geometry.tick) parts.push_back(P::Part::tick);
    for (const auto& [part, box] : geometry.buttons) parts.push_back(part);
    return parts;
}

QRect toRect(const P::Box& box, const QPoint& origin) {
    return QRectF(origin.x() + box.x, origin.y() + box.y, box.width, box.height).toAlignedRect();
}

} // namespace

FileRowList::FileRowList(QWidget* parent, QDBusConnection bus)
    : QListView(parent), model_(new FileRowModel(this)), delegate_(new FileRow(this, std::move(bus))) {
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // One Tab stop: the arrows move from row to row, Tab leaves.
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    MinimalScroller::apply(this);
    PaintedItems::enable(this);
    ChildFocus::apply(this, [this] { return currentIndex().row(); });
    connect(delegate_, &FileRow::toggleRequested, this, &FileRowList::toggleRequested);
    connect(delegate_, &FileRow::openRequested, this, &FileRowList::openRequested);
    connect(delegate_, &FileRow::removeRequested, this, &FileRowList::removeRequested);
    connect(model_, &QAbstractItemModel::modelReset, this, &FileRowList::rowsChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &FileRowList::rowsChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &FileRowList::rowsChanged);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                if (!roles.contains(Qt::CheckStateRole)) return;
                QAccessible::State ticked;
                ticked.checked = true;
                for (int row = top.row(); row <= bottom.row(); ++row) PaintedItems::announceState(this, row, ticked);
            });
}

void FileRowList::setGrowsWithContent(bool grows) {
    grows_ = grows;
    setVerticalScrollBarPolicy(grows ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, grows ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    rowsChanged();
}

void FileRowList::setBottomInset(int inset) { setViewportMargins(0, 0, 0, std::max(0, inset)); }

int FileRowList::contentHeight() const {
    if (model_->uniformHeights())
        return model_->rowCount() * (model_->items().empty() ? 0 : FileRow::rowHeight(model_->items().front().row.subtitle.has_value()));
    int height = 0;
    for (const auto& item : model_->items()) height += FileRow::rowHeight(item.row.subtitle.has_value());
    return height;
}

void FileRowList::rowsChanged() {
    PaintedItems::itemsReset(this);
    // One height for all rows lets the view lay out thousands without asking each.
    setUniformItemSizes(model_->uniformHeights());
    if (grows_) setFixedHeight(contentHeight());
    updateGeometry();
    // New rows under the keyboard (another folder opened from the list): it stays on the first.
    if (hasFocus() && !currentIndex().isValid() && model_->rowCount() > 0) setCurrentIndex(model_->index(0));
}

// A scrolling list asks for a few rows and takes what its host gives.
QSize FileRowList::sizeHint() const { return {400, grows_ ? contentHeight() : 4 * FileRow::rowHeight(true)}; }

QSize FileRowList::minimumSizeHint() const { return {200, grows_ ? contentHeight() : FileRow::rowHeight(true)}; }

void FileRowList::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key opens the menu of the row the keyboard is on, not of the row under the pointer.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        // Some platforms send the key as well; the menu it opened has the keyboard by now.
        if (current.isValid() && !QApplication::activePopupWidget()) popupMenu(current, mapToGlobal(rowRect(current).center()), true);
        return;
    }
    popupMenu(indexAt(event->pos()), event->globalPos(), false);
}

void FileRowList::popupMenu(const QModelIndex& index, const QPoint& globalPos, bool fromKeyboard) {
    QMenu* menu = delegate_->menu(index, this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    // Opened from the keyboard, the first entry is ready for Return.
    if (fromKeyboard && !menu->actions().isEmpty()) menu->setActiveAction(menu->actions().front());
}

bool FileRowList::showsFocus(const QModelIndex& index) const {
    return keyboard_ && hasFocus() && index.isValid() && index == currentIndex();
}

void FileRowList::setKeyboard(bool keyboard) {
    if (keyboard == keyboard_) return;
    keyboard_ = keyboard;
    if (currentIndex().isValid()) viewport()->update(visualRect(currentIndex()));
}

void FileRowList::focusInEvent(QFocusEvent* event) {
    setKeyboard(showsRing(event->reason(), keyboard_));
    QListView::focusInEvent(event);
}

void FileRowList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // A menu or a dialog over it hands the focus back with the ring as it was.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) viewport()->update();
    else setKeyboard(false);
}

void FileRowList::mousePressEvent(QMouseEvent* event) {
    setKeyboard(false);
    QListView::mousePressEvent(event);
}

void FileRowList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const FileRowItem* item = model_->item(current.row());
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    setKeyboard(true);
    if (item && plain) {
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        switch (event->key()) {
        case Qt::Key_Space:
            if (item->toggles && item->selected && PressKeys::of(event) == PressKeys::Press::once)
                delegate_->perform(P::Part::tick, current);
            return event->accept();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (PressKeys::of(event) == PressKeys::Press::once) delegate_->perform(P::doubleClick(*item), current);
            return event->accept();
        case Qt::Key_Delete:
            if (item->removes) delegate_->perform(P::Part::remove, current);
            return event->accept();
        case Qt::Key_Menu: popupMenu(current, mapToGlobal(rowRect(current).center()), true); return event->accept();
        case Qt::Key_F10:
            if (!shift) break;
            popupMenu(current, mapToGlobal(rowRect(current).center()), true);
            return event->accept();
        default: break;
        }
    }
    QListView::keyPressEvent(event);
}

// A list as tall as its rows pages by the height of the page that scrolls it.
QModelIndex FileRowList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (!grows_ || (action != MovePageUp && action != MovePageDown)) return QListView::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || model_->rowCount() == 0) return QListView::moveCursor(action, modifiers);
    int seen = height();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            seen = area->viewport()->height();
            break;
        }
    const int step = std::max(1, seen / std::max(1, rowRect(current).height()) - 1);
    const int row = action == MovePageDown ? std::min(model_->rowCount() - 1, current.row() + step) : std::max(0, current.row() - step);
    return model_->index(row);
}

void FileRowList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Not QListView's: its announcement names the row by an index this list's readers do not use.
    QAbstractItemView::currentChanged(current, previous);
    if (!current.isValid()) return;
    if (hasFocus()) {
        bringIntoView(current);
        PaintedItems::announceCurrent(this, current.row());
    }
}

QRect FileRowList::rowRect(const QModelIndex& index) const {
    QRect rect = visualRect(index);
    rect.moveTopLeft(viewport()->mapTo(this, rect.topLeft()));
    return rect;
}

// A list as tall as its rows is scrolled by the page round it.
void FileRowList::bringIntoView(const QModelIndex& index) {
    const QRect row = rowRect(index);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
        const QPoint top = mapTo(area->widget(), row.topLeft());
        area->ensureVisible(top.x(), top.y() + row.height(), 0, kViewMarginBelow);
        area->ensureVisible(top.x(), top.y(), 0, kViewMargin);
    }
}

// Where the keyboard is, for QScrollArea::ensureWidgetVisible when Tab brings the focus here.
QVariant FileRowList::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle && currentIndex().isValid()) return rowRect(currentIndex());
    return QListView::inputMethodQuery(query);
}

int FileRowList::itemCount() const { return model_->rowCount(); }

int FileRowList::currentItem() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

PaintedItems::Item FileRowList::item(int index) const {
    Item out;
    const FileRowItem* row = model_->item(index);
    if (!row) return out;
    const QModelIndex at = model_->index(index);
    const P::Texts texts = P::present(*row, model_->maxBytes(), model_->showKind(), Clock::now());
    out.role = QAccessible::ListItem;
    out.name = qs(P::accessibleText(texts));
    if (texts.subtitle) out.description = qs(*texts.subtitle);
    out.rect = rowRect(at);
    if (texts.tickSymbol) {
        out.state.checkable = true;
        out.state.checked = *row->selected;
        out.actions << toggle();
        out.keys << QStringLiteral("Space");
    }
    for (const P::MenuEntry& entry : P::menu(*row)) {
        out.actions << qs(entry.title);
        out.keys << keyFor(*row, entry.action);
    }
    out.actions << showMenu();
    out.keys << QStringLiteral("Shift+F10");

    // The tick box keeps its own label; the buttons are named as their tooltips.
    const P::Geometry geometry = FileRow::geometry(*row, out.rect, model_->maxBytes(), model_->showKind());
    for (P::Part part : heardParts(geometry)) {
        Element e;
        if (part == P::Part::tick) {
            e.role = QAccessible::CheckBox;
            e.name = qs(texts.tickLabel);
            e.state.checkable = true;
            e.state.checked = *row->selected;
            e.rect = toRect(*geometry.tick, out.rect.topLeft());
            e.actions << toggle();
        } else {
            e.role = QAccessible::Button;
            e.name = qs(P::tooltip(part));
            for (const auto& [which, box] : geometry.buttons)
                if (which == part) e.rect = toRect(box, out.rect.topLeft());
            e.actions << press();
        }
        e.keys << keyFor(*row, part);
        out.parts.push_back(std::move(e));
    }
    return out;
}

void FileRowList::act(int index, int part, const QString& action) {
    const QPersistentModelIndex at(model_->index(index));
    // Later, as a click would come: the host may confirm in a dialog of its own.
    QMetaObject::invokeMethod(this, [this, at, part, action] {
        const FileRowItem* row = at.isValid() ? model_->item(at.row()) : nullptr;
        if (!row) return;
        if (part >= 0) {
            const auto parts = heardParts(FileRow::geometry(*row, rowRect(at), model_->maxBytes(), model_->showKind()));
            if (part < static_cast<int>(parts.size())) delegate_->perform(parts[static_cast<size_t>(part)], at);
            return;
        }
        if (action == toggle()) return delegate_->perform(P::Part::tick, at);
        if (action == showMenu()) return popupMenu(at, mapToGlobal(rowRect(at).center()), true);
        for (const P::MenuEntry& entry : P::menu(*row))
            if (qs(entry.title) == action) return delegate_->perform(entry.action, at);
    }, Qt::QueuedConnection);
}

} // namespace quillmere

#include "moc_FileRowList.cpp"
