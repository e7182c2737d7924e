#pragma once

#include <functional>

#include <QAccessible>

namespace quillmere {

// Stands between Qt's news for a screen reader and the reader while it lives: every event goes to
// `through`, which hands on to `pass` what the reader should hear (the event, another in its place,
// or nothing). Several may live at once, in any order of ending; the newest sees an event first.
class AccessFilter final {
public:
    using Pass = std::function<void(QAccessibleEvent*)>;
    using Through = std::function<void(QAccessibleEvent* event, const Pass& pass)>;

    explicit AccessFilter(Through through);
    ~AccessFilter();
    AccessFilter(const AccessFilter&) = delete;
    AccessFilter& operator=(const AccessFilter&) = delete;

    // Where events end, past every filter: the platform's bridge to the reader (nullptr), or a
    // handler standing in for it. Gives the one it replaces. Code that would install a handler of
    // Qt's own in the platform's place uses this, so the filters stay in front of it.
    static QAccessible::UpdateHandler replaceEnd(QAccessible::UpdateHandler end);

private:
    Through through_;
};

} // namespace quillmere
