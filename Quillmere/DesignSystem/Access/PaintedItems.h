#pragma once

#include <vector>

#include <QAccessible>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillmere {

// A widget that paints many items itself (the rows of a long list, the tiles of a map) has no
// child widget for a screen reader to find. Such a widget derives from this as well, says here
// what each item is, and is heard as a container of one accessible child per item, each with the
// parts drawn in it (a tick box, buttons) as children of its own. Items and parts offer their
// actions to assistive technology, which calls act().
//
//   class TileMap : public QWidget, public PaintedItems {
//       ... TileMap() { PaintedItems::enable(this); }
//       int itemCount() const override { return int(tiles_.size()); }
//       ...
//   };
//   // when the tiles are laid out anew:  PaintedItems::itemsReset(this);
//   // when the keyboard moves to a tile: PaintedItems::announceCurrent(this, index);
class PaintedItems {
public:
    struct Element {
        QAccessible::Role role = QAccessible::ListItem;
        QString name;
        QString description;
        // Checkable, checked and the like; focus and whether it is scrolled out of sight are added.
        QAccessible::State state;
        QRect rect; // in the widget's coordinates
        QStringList actions;
        QStringList keys; // the keyboard's way to each action, "" where it has none
    };
    struct Item : Element {
        std::vector<Element> parts;
    };

    virtual ~PaintedItems() = default;

    virtual QAccessible::Role containerRole() const { return QAccessible::List; }
    virtual int itemCount() const = 0;
    virtual Item item(int index) const = 0;
    // The item the keyboard is on, -1 for none.
    virtual int currentItem() const = 0;
    // Carries out `action` of the item at `index`, or of its part `part` (-1: the item itself).
    virtual void act(int index, int part, const QString& action) = 0;

    // Makes `widget`, which derives from this, heard as its items; called by its constructor. A
    // reader may have asked about it while its base class was being built (Qt tells a listening
    // reader of a list's model as it is set), when it was a plain widget: that answer is dropped.
    static void enable(QWidget* widget);
    // The items came, went or moved: the accessible children are made anew.
    static void itemsReset(QWidget* widget);
    // The keyboard moved to item `index` of the widget that has the focus.
    static void announceCurrent(QWidget* widget, int index);
    // A state of item `index` changed (its tick), and with it perhaps its parts' names.
    static void announceState(QWidget* widget, int index, QAccessible::State changed);
};

} // namespace quillmere
