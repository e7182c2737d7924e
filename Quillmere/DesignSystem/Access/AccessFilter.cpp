#include "DesignSystem/Access/AccessFilter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace quillmere {

namespace {

struct Chain {
    std::vector<const AccessFilter::Through*> filters; // oldest first
    QAccessible::UpdateHandler end = nullptr;          // the platform's place, nullptr: the platform
};

Chain& chain() {
    static Chain c;
    return c;
}

// Where QAccessible::updateAccessibility sends an event when no handler is installed. Not through
// updateAccessibility again: it would apply a change of a table's rows to its cells a second time.
void deliver(QAccessibleEvent* event) {
    if (const QAccessible::UpdateHandler end = chain().end) return end(event);
    const QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility* platform = integration ? integration->accessibility() : nullptr)
        platform->notifyAccessibilityUpdate(event);
}

void passFrom(size_t count, QAccessibleEvent* event) {
    const auto& filters = chain().filters;
    count = std::min(count, filters.size()); // one may have ended on the way
    if (count == 0) return deliver(event);
    (*filters[count - 1])(event, [count](QAccessibleEvent* e) { passFrom(count - 1, e); });
}

void dispatch(QAccessibleEvent* event) { passFrom(chain().filters.size(), event); }

} // namespace

AccessFilter::AccessFilter(Through through) : through_(std::move(through)) {
    Chain& c = chain();
    if (c.filters.empty()) QAccessible::installUpdateHandler(&dispatch);
    c.filters.push_back(&through_);
}

AccessFilter::~AccessFilter() {
    Chain& c = chain();
    c.filters.erase(std::find(c.filters.begin(), c.filters.end(), &through_));
    if (c.filters.empty()) QAccessible::installUpdateHandler(c.end);
}

QAccessible::UpdateHandler AccessFilter::replaceEnd(QAccessible::UpdateHandler end) {
    Chain& c = chain();
    const QAccessible::UpdateHandler was = std::exchange(c.end, end);
    if (c.filters.empty()) QAccessible::installUpdateHandler(end);
    return was;
}

} // namespace quillmere
