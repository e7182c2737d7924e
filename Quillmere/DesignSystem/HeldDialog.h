#pragma once

#include <QPointer>

namespace quillmere {

// A modal dialog made with a parent that may go while the dialog runs its loop (a page replaced by
// a second launch's --page): the parent then deletes it with its other children, so the caller only
// watches it, and deletes it itself only while it is still there. Owning it outright as well would
// delete it twice.
template <typename Dialog>
class HeldDialog {
public:
    explicit HeldDialog(Dialog* dialog) : dialog_(dialog) {}
    ~HeldDialog() { delete dialog_.data(); }
    HeldDialog(const HeldDialog&) = delete;
    HeldDialog& operator=(const HeldDialog&) = delete;

    // Null once its parent has taken it along.
    Dialog* get() const { return dialog_.data(); }
    Dialog* operator->() const { return dialog_.data(); }
    Dialog& operator*() const { return *dialog_; }
    explicit operator bool() const { return !dialog_.isNull(); }

private:
    QPointer<Dialog> dialog_;
};

} // namespace quillmere
