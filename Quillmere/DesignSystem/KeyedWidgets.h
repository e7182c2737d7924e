#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

namespace quillmere {

// Keeps one widget per item of a presenter's list, for cards and rows that are widgets rather
// than cells of a table (health cards, tiles, the popover's rows). While the items' keys stay the
// same, in the same order, each widget is updated in place, and only when its item changed; when
// a key comes, goes or moves, every widget is made again in the new order, since a card grid or a
// column places its children by their order.
//
//   KeyedWidgets<HealthPresenter::Card, HealthCard> cards_{{
//       .key = [](const auto& c) { return c.id; },
//       .make = [this](const auto& c) { auto* w = new HealthCard(c, this); addCard(w); return w; },
//       .update = [](HealthCard& w, const auto& c) { w.setCard(c); },
//       .remove = [this](HealthCard* w) { grid()->removeWidget(w); w->deleteLater(); }}};
//   ...
//   cards_.sync(view.cards);   // in refresh()
//
// `remove` defaults to deleteLater(); `make` places the widget where it belongs (in layout order).
// With `removesInPlace`, items that only went (the rest in the same order) take their widgets
// with them and leave the others standing, with the keyboard where it was: for rows of a column,
// whose places follow from their order anyway.
template <typename Item, typename Widget>
class KeyedWidgets {
public:
    struct Hooks {
        std::function<std::string(const Item&)> key;
        std::function<Widget*(const Item&)> make;
        std::function<void(Widget&, const Item&)> update;
        std::function<void(Widget*)> remove;
        bool removesInPlace = false;
    };

    enum class Change { none, updated, removed, rebuilt };

    explicit KeyedWidgets(Hooks hooks) : hooks_(std::move(hooks)) {
        if (!hooks_.remove) hooks_.remove = [](Widget* w) { w->deleteLater(); };
    }

    Change sync(std::vector<Item> items) {
        if (hooks_.removesInPlace && onlyWent(items)) {
            std::vector<Widget*> kept;
            for (size_t i = 0, j = 0; i < items_.size(); ++i) {
                if (j == items.size() || hooks_.key(items_[i]) != hooks_.key(items[j])) {
                    hooks_.remove(widgets_[i]);
                    continue;
                }
                if (!(items[j] == items_[i])) hooks_.update(*widgets_[i], items[j]);
                kept.push_back(widgets_[i]);
                ++j;
            }
            widgets_ = std::move(kept);
            items_ = std::move(items);
            return Change::removed;
        }
        if (!sameKeys(items)) {
            clear();
            for (const Item& item : items) widgets_.push_back(hooks_.make(item));
            items_ = std::move(items);
            return Change::rebuilt;
        }
        Change change = Change::none;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == items_[i]) continue;
            hooks_.update(*widgets_[i], items[i]);
            change = Change::updated;
        }
        items_ = std::move(items);
        return change;
    }

    void clear() {
        for (Widget* w : widgets_) hooks_.remove(w);
        widgets_.clear();
        items_.clear();
    }

    const std::vector<Widget*>& widgets() const { return widgets_; }
    const std::vector<Item>& items() const { return items_; }
    size_t size() const { return widgets_.size(); }
    bool empty() const { return widgets_.empty(); }

private:
    // Whether `items` are the shown ones less some, in the same order.
    bool onlyWent(const std::vector<Item>& items) const {
        if (items.size() >= items_.size()) return false;
        size_t j = 0;
        for (size_t i = 0; i < items_.size() && j < items.size(); ++i)
            if (hooks_.key(items_[i]) == hooks_.key(items[j])) ++j;
        return j == items.size();
    }
    bool sameKeys(const std::vector<Item>& items) const {
        if (items.size() != items_.size()) return false;
        for (size_t i = 0; i < items.size(); ++i)
            if (hooks_.key(items[i]) != hooks_.key(items_[i])) return false;
        return true;
    }

    Hooks hooks_;
    std::vector<Item> items_;
    std::vector<Widget*> widgets_;
};

} // namespace quillmere
