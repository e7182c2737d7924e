#include "DesignSystem/Access/QuietFocus.h"

namespace quillmere {

namespace {

QAccessible::UpdateHandler& before() {
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

void pass(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus) return;
    // Through the handler there was, or Qt's own way to the platform when there was none.
    QAccessible::installUpdateHandler(before());
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&pass);
}

} // namespace

QuietFocus::QuietFocus() : previous_(QAccessible::installUpdateHandler(&pass)) { before() = previous_; }

QuietFocus::~QuietFocus() { QAccessible::installUpdateHandler(previous_); }

} // namespace quillmere
