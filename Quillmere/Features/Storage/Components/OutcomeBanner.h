#pragma once

#include <QStringList>

#include "DesignSystem/Surface.h"
#include "Features/Storage/Components/OutcomeBannerPresenter.h"

class QFont;

namespace quillmere {

class Button;

// The result of the last removal, Trash emptying or cleanup tool, on a glass surface tinted green
// (or orange for an error), or one under way (a spinner, the accent's tint): its symbol, the
// model's message (wrapped whole) and, when items
// went to the Trash, "Empty Trash…"; a close button asks the host to dismiss it. The banner never
// hides itself: the host clears the outcome and removes it. Its message is an outcome line
// (FocusHandOff): after an action the host hands it the focus, and a screen reader reads it.
//
//   auto* banner = new OutcomeBanner(line.outcome, this); // one per line of store.outcomes()
//   connect(banner, &OutcomeBanner::emptyTrashChosen, &store, &StorageModel::emptyTrash);
//   connect(banner, &OutcomeBanner::dismissChosen, this, [&store, id = line.id] { store.dismissOutcome(id); });
class OutcomeBanner : public GlassPanel {
    Q_OBJECT
public:
    explicit OutcomeBanner(const Outcome& outcome, QWidget* parent = nullptr);

    void setOutcome(const Outcome& outcome);
    const OutcomeBannerPresenter::View& view() const { return view_; }
    Button* emptyTrashButton() const { return emptyTrash_; }
    Button* dismissButton() const { return dismiss_; }
    // The message, where the focus goes on after the action; heard as its text.
    QWidget* messageLine() const;
    // The message as shown at the current width, one entry per line.
    QStringList shownLines() const;

    // `text` laid out in `width` with `font`, one entry per line: wrapped at spaces, and inside a
    // word only where it is wider than the line.
    static QStringList wrapped(const QString& text, const QFont& font, double width);

signals:
    void emptyTrashChosen();
    void dismissChosen();

private:
    class Message;

    OutcomeBannerPresenter::View view_;
    QWidget* symbol_ = nullptr;
    QWidget* spinner_ = nullptr; // in the symbol's place while the action is under way
    Message* message_ = nullptr;
    Button* emptyTrash_ = nullptr;
    Button* dismiss_ = nullptr;
};

} // namespace quillmere
