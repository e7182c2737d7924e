/*
 * Gives a widget that paints its own items a tree a screen reader can walk: the widget, its items,
 * and the parts of each item. The factory builds the container, which makes elements on demand,
 * registers them with QAccessible and keeps their ids by item and part index. An element stores
 * only the widget and those two indexes and asks the widget afresh for each answer, so an id
 * stands for a position, not for the data shown there; itemsReset drops all of them. State changes
 * go out for the item first, then for the parts already made.
 */
#include "DesignSystem/Access/PaintedItems.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "DesignSystem/Clickable.h"

namespace quillmere {

namespace {

class ContainerAccessible;

// Live containers by widget. A lookup here finds one that exists without making QAccessible build
// one, so a reset or a state change costs little when nobody has asked about the widget.
QHash<const QWidget*, ContainerAccessible*>& containers() {
    static QHash<const QWidget*, ContainerAccessible*> live;
    return live;
}

PaintedItems* itemsOf(QWidget* widget) { return dynamic_cast<PaintedItems*>(widget); }

// One item of a PaintedItems widget (part -1), or one part of an item. It holds no copy of what it
// says: every question is answered from the widget as it is now.
class ElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ElementAccessible(QWidget* widget, int item, int part) : widget_(widget), item_(item), part_(part) {}

    int item() const { return item_; }
    int part() const { return part_; }

    bool isValid() const override { return element().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override {
        // The tree ends at parts: a part has no children of its own.
        if (part_ >= 0 || !widget_) return 0;
        const auto* items = itemsOf(widget_);
        return items && item_ < items->itemCount() ? static_cast<int>(items->item(item_).parts.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* element = dynamic_cast<const ElementAccessible*>(child);
        return element && part_ < 0 && element->item_ == item_ && element->widget_ == widget_ ? element->part_ : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Both the point asked about and the parts' rectangles are in screen coordinates, since
        // rect() maps to global. Where parts overlap, the first one wins.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }

    QString text(QAccessible::Text t) const override {
        const auto e = element();
        if (!e) return {};
        switch (t) {
        case QAccessible::Name: return e->name;
        case QAccessible::Description: return Accessibility::describeTick(e->description, e->role, e->state.checkable, e->state.checked);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto e = element();
        if (!e || !widget_) return {};
        return {widget_->mapToGlobal(e->rect.topLeft()), e->rect.size()};
    }
    QAccessible::Role role() const override {
        const auto e = element();
        return e ? e->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const auto e = element();
        if (!e || !widget_) {
            s.invalid = true;
            return s;
        }
        s = e->state;
        // A widget that isn't visible makes its items invisible. Otherwise an item outside the
        // widget's visible region, such as a row scrolled out of view, is marked off screen.
        if (!widget_->isVisible()) s.invisible = true;
        else if (!widget_->visibleRegion().intersects(e->rect)) s.offscreen = true;
        // The keyboard rests on whole items, so parts are not given a focus state here. The cast
        // below can't be null: element() has already succeeded with the same widget.
        if (part_ < 0 && widget_->focusPolicy() != Qt::NoFocus) {
            s.focusable = true;
            s.focused = widget_->hasFocus() && itemsOf(widget_)->currentItem() == item_;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        const auto e = element();
        return e ? e->actions : QStringList();
    }
    void doAction(const QString& action) override {
        // An action is run only if the element offers it now. This is also the guard for the next
        // line: with the widget gone or the index past the end, the list is empty and nothing is
        // called.
        if (!actionNames().contains(action)) return;
        itemsOf(widget_)->act(item_, part_, action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        const auto e = element();
        if (!e) return {};
        // Keys are matched to actions by position, and the list of keys may be shorter: with two
        // actions and one key, the second action has no binding.
        const auto at = e->actions.indexOf(action);
        if (at < 0 || at >= e->keys.size() || e->keys[at].isEmpty()) return {};
        return {e->keys[at]};
    }

private:
    // The one place where the indexes are checked against the widget as it is now. The other
    // answers build on it, so an element whose item or part has gone turns invalid instead of
    // reading past the end.
    std::optional<PaintedItems::Element> element() const {
        if (!widget_) return std::nullopt;
        const auto* items = itemsOf(widget_);
        if (!items || item_ < 0 || item_ >= items->itemCount()) return std::nullopt;
        PaintedItems::Item item = items->item(item_);
        // Keeps only the part of the item that it shares with its parts. The result is a copy, so
        // it doesn't depend on the local item.
        if (part_ < 0) return static_cast<PaintedItems::Element>(item);
        if (part_ >= static_cast<int>(item.parts.size())) return std::nullopt;
        return item.parts[static_cast<size_t>(part_)];
    }

    QPointer<QWidget> widget_;
    int item_;
    int part_;
};

// The widget itself: its items are its children (the widgets inside it, a viewport and scroll
// bars, say nothing a reader needs).
class ContainerAccessible : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* widget, PaintedItems* items) : QAccessibleWidget(widget, items->containerRole()), key_(widget) {
        containers().insert(key_, this);
    }
    ~ContainerAccessible() override {
        drop();
        containers().remove(key_);
    }

    int childCount() const override {
        const auto* items = itemsOf(widget());
        return items ? items->itemCount() : 0;
    }
    QAccessibleInterface* child(int index) const override { return element(index, -1); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* element = dynamic_cast<const ElementAccessible*>(child);
        // A part is refused here although it belongs to the same widget, because its parent is its
        // item and not the container.
        return element && element->part() < 0 && element->parent() == this ? element->item() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto* items = itemsOf(widget());
        if (!items) return nullptr;
        // The items' rectangles are in the widget's own coordinates, so the screen point is
        // brought there once instead of mapping each rectangle out.
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < items->itemCount(); ++i)
            if (items->item(i).rect.contains(at)) return element(i, -1);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const auto* items = itemsOf(widget());
        if (!items || !widget()->hasFocus()) return nullptr;
        const int current = items->currentItem();
        return current >= 0 ? element(current, -1) : nullptr;
    }

    // Made once and kept, so a reader meets the same object each time it asks.
    QAccessibleInterface* element(int item, int part) const {
        // Checked before the cache is read, so after the list shrinks from 5 items to 3 an id kept
        // for item 4 is not handed out.
        const auto* items = itemsOf(widget());
        if (!items || item < 0 || item >= items->itemCount()) return nullptr;
        const auto key = std::make_pair(item, part);
        if (const auto it = ids_.find(key); it != ids_.end()) return QAccessible::accessibleInterface(it->second);
        auto* made = new ElementAccessible(widget(), item, part);
        // From here QAccessible owns the element. The id is kept rather than the pointer, and
        // drop() must give it back through QAccessible.
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
        ids_[key] = id;
        return made;
    }
    // The parts of `item` a reader has met.
    std::vector<QAccessible::Id> knownParts(int item) const {
        std::vector<QAccessible::Id> out;
        // Keys sort by item, then part. Starting at part 0 skips the item itself, kept as part -1:
        // of (2,-1), (2,0), (2,3) and (3,-1), item 2 yields the middle two.
        for (auto it = ids_.lower_bound({item, 0}); it != ids_.end() && it->first.first == item; ++it) out.push_back(it->second);
        return out;
    }
    void drop() {
        // The map is emptied before the elements are deleted, so a lookup made meanwhile can't
        // find an id that is on its way out.
        const auto ids = std::exchange(ids_, {});
        for (const auto& [key, id] : ids) QAccessible::deleteAccessibleInterface(id);
    }

private:
    // Serves only as the key into containers() and is not dereferenced, so the destructor can use
    // it whatever has become of the widget.
    const QWidget* key_;
    // Mutable because elements are made inside const queries, the first time one is asked for.
    mutable std::map<std::pair<int, int>, QAccessible::Id> ids_;
};

QAccessibleInterface* ElementAccessible::parent() const {
    if (!widget_) return nullptr;
    auto* container = dynamic_cast<ContainerAccessible*>(QAccessible::queryAccessibleInterface(widget_));
    if (!container) return nullptr;
    return part_ < 0 ? static_cast<QAccessibleInterface*>(container) : container->element(item_, -1);
}

QAccessibleInterface* ElementAccessible::child(int index) const {
    if (part_ >= 0 || index < 0 || index >= childCount()) return nullptr;
    auto* container = dynamic_cast<ContainerAccessible*>(QAccessible::queryAccessibleInterface(widget_));
    return container ? container->element(item_, index) : nullptr;
}

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* items = itemsOf(widget);
    // The casts pass null along, so an object that is no such widget ends in nullptr, which lets
    // QAccessible try its other factories.
    return items ? new ContainerAccessible(widget, items) : nullptr;
}

} // namespace

void PaintedItems::enable(QWidget* widget) {
    Accessibility::installOnce<&factory>();
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(widget);
    // An interface of another kind may have been cached before the factory was in place. It is
    // deleted so that the next query builds the container.
    if (heard && !dynamic_cast<ContainerAccessible*>(heard)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(heard));
}

void PaintedItems::itemsReset(QWidget* widget) {
    if (ContainerAccessible* container = containers().value(widget)) container->drop();
}

void PaintedItems::announceCurrent(QWidget* widget, int index) {
    if (!QAccessible::isActive() || index < 0 || !widget->hasFocus()) return;
    // Sent from the widget with the item's index as its child, which is the numbering the
    // container's child() uses.
    QAccessibleEvent event(widget, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void PaintedItems::announceState(QWidget* widget, int index, QAccessible::State changed) {
    if (!QAccessible::isActive() || index < 0) return;
    // A reader keeps what it was told of an element and speaks a state change with it. An item
    // that can be ticked says in its description whether it is ("Not selected, …"), which the
    // bridge's state change does not carry: the new description comes first, on every flip, so a
    // tick is never heard with the words of the state it left.
    if (const auto* items = itemsOf(widget); changed.checked && items && index < items->itemCount() && items->item(index).state.checkable) {
        QAccessibleEvent described(widget, QAccessible::DescriptionChanged);
        described.setChild(index);
        QAccessible::updateAccessibility(&described);
    }
    QAccessibleStateChangeEvent event(widget, changed);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
    // The parts a reader has met that carry the state say so too, their new names ("Deselect …"
    // for "Select …") first; a row's buttons have no tick, and a change of one is none of theirs.
    if (ContainerAccessible* container = containers().value(widget))
        for (const QAccessible::Id id : container->knownParts(index)) {
            QAccessibleInterface* part = QAccessible::accessibleInterface(id);
            // The ids are a copy, so an element may have been deleted since, for instance by a
            // reset while an earlier event was delivered; its id then gives null.
            if (!part || (changed.checked && !part->state().checkable)) continue;
            QAccessibleEvent named(part, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            QAccessibleStateChangeEvent state(part, changed);
            QAccessible::updateAccessibility(&state);
        }
}

} // namespace quillmere
