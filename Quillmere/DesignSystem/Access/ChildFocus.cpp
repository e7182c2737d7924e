#include "DesignSystem/Access/ChildFocus.h"

#include <optional>

#include <QAccessible>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "DesignSystem/Access/AccessFilter.h"

namespace quillmere::ChildFocus {

namespace {

// From the moment the focus comes (FocusIn) to the end of that turn of the event loop, what Qt and
// the widget say of its focus is held back, and the widget's own word (QWidget::setFocus says it
// last) is heard as its current child instead. A focus that came back with no word of Qt's (a
// menu closing over it) stays unsaid unless someone said something meanwhile.
class Arrival final : public QObject {
public:
    Arrival(QWidget* widget, std::function<int()> current) : QObject(widget), widget_(widget), current_(std::move(current)) {
        widget->installEventFilter(this);
    }

    int current() const { return current_(); }

    // The widget's focus as a reader should hear it.
    void tell(const AccessFilter::Pass& pass) const {
        QAccessibleEvent event(widget_, QAccessible::Focus);
        if (const int child = current(); child >= 0) event.setChild(child);
        pass(&event);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && QAccessible::isActive()) begin();
        return false;
    }

private:
    void begin() {
        held_ = false;
        told_ = false;
        if (filter_) return;
        filter_.emplace([this](QAccessibleEvent* event, const AccessFilter::Pass& pass) {
            if (told_ || event->type() != QAccessible::Focus || event->object() != widget_) return pass(event);
            held_ = true;
            if (event->child() >= 0) return; // superseded by the widget's own word
            told_ = true;
            tell(pass);
        });
        QTimer::singleShot(0, this, [this] {
            const bool untold = held_ && !told_;
            filter_.reset();
            if (untold && widget_->hasFocus()) announce(widget_);
        });
    }

    QWidget* widget_;
    std::function<int()> current_;
    std::optional<AccessFilter> filter_; // from the focus's coming to the end of that turn
    bool held_ = false;                  // something was said of the widget's focus meanwhile
    bool told_ = false;                  // the reader heard it
};

// Not findChild: without a meta-object of its own, an Arrival is any QObject to it.
const Arrival* arrivalOf(const QWidget* widget) {
    for (const QObject* child : widget->children())
        if (const auto* arrival = dynamic_cast<const Arrival*>(child)) return arrival;
    return nullptr;
}

} // namespace

void apply(QWidget* widget, std::function<int()> current) { new Arrival(widget, std::move(current)); }

void announce(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    const auto update = [](QAccessibleEvent* event) { QAccessible::updateAccessibility(event); };
    if (const Arrival* arrival = arrivalOf(widget)) return arrival->tell(update);
    QAccessibleEvent event(widget, QAccessible::Focus);
    update(&event);
}

} // namespace quillmere::ChildFocus
