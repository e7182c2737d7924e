#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include <QAccessible>
#include <QString>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "DesignSystem/Access/AccessFilter.h"

namespace quillmere::test {

// What Qt hands a screen reader while this lives, each event with the element as it stood when the
// event went out: its name, description and states then, as a reader that asks at once finds them.
// Qt hands out nothing until a reader listens, which the offscreen platform never says, so
// listening is switched on here and off again after. As on the platform, an event whose element is
// not there for a reader is dropped. It stands where the platform stands: behind the filters that
// decide what a reader hears (AccessFilter).
class AccessEvents {
public:
    struct Event {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QObject* object = nullptr; // the widget, for an item of one too
        int child = -1;            // the item of `object`, -1 for the widget itself
        QAccessible::Id id = 0;    // the element, as a reader asks about it after the event
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QString description;
        QAccessible::State state;   // the element's, when the event went out
        QAccessible::State changed; // what a StateChanged event marks as changed
    };

    AccessEvents() {
        all().clear();
        platform()->setActive(true);
        before_ = AccessFilter::replaceEnd(&AccessEvents::hear);
    }
    ~AccessEvents() {
        AccessFilter::replaceEnd(before_);
        platform()->setActive(false);
    }
    AccessEvents(const AccessEvents&) = delete;
    AccessEvents& operator=(const AccessEvents&) = delete;

    void clear() { all().clear(); }
    const std::vector<Event>& events() const { return all(); }
    std::vector<Event> of(QAccessible::Event type) const {
        return where([type](const Event& e) { return e.type == type; });
    }
    std::vector<Event> where(const std::function<bool(const Event&)>& keep) const {
        std::vector<Event> out;
        std::copy_if(all().begin(), all().end(), std::back_inserter(out), keep);
        return out;
    }
    long count(QObject* object, QAccessible::Event type) const {
        return std::count_if(all().begin(), all().end(), [&](const Event& e) { return e.object == object && e.type == type; });
    }
    // The names and description changes only, as a reader speaks them.
    long spokenChanges() const {
        return std::count_if(all().begin(), all().end(), [](const Event& e) {
            return e.type == QAccessible::NameChanged || e.type == QAccessible::DescriptionChanged;
        });
    }
    // The names of the elements whose tick was announced, in order.
    std::vector<QString> ticked() const {
        std::vector<QString> names;
        for (const Event& e : all())
            if (e.type == QAccessible::StateChanged && e.changed.checked) names.push_back(e.name);
        return names;
    }
    // The name of an event's element as a reader that asks now hears it; empty once it is gone.
    static QString nameNow(const Event& e) {
        QAccessibleInterface* element = QAccessible::accessibleInterface(e.id);
        return element && element->isValid() ? element->text(QAccessible::Name) : QString();
    }
    // The names of what took the focus, in order.
    std::vector<QString> focused() const {
        std::vector<QString> names;
        for (const Event& e : all())
            if (e.type == QAccessible::Focus) names.push_back(e.name);
        return names;
    }

private:
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }
    static std::vector<Event>& all() {
        static std::vector<Event> events;
        return events;
    }
    static void hear(QAccessibleEvent* event) {
        QAccessibleInterface* element = event->accessibleInterface();
        if (!element) return;
        Event heard{.type = event->type(),
                    .object = event->object(),
                    .child = event->child(),
                    .id = QAccessible::uniqueId(element),
                    .role = element->role(),
                    .name = element->text(QAccessible::Name),
                    .description = element->text(QAccessible::Description),
                    .state = element->state(),
                    .changed = {}};
        if (event->type() == QAccessible::StateChanged) heard.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        all().push_back(std::move(heard));
    }

    QAccessible::UpdateHandler before_ = nullptr;
};

} // namespace quillmere::test
