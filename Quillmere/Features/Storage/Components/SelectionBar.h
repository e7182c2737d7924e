#pragma once

#include <cstdint>

#include <QImage>
#include <QWidget>

#include "Features/Storage/Components/SelectionBarPresenter.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace quillmere {

class Button;
class Label;

// The floating bar of a list's selection: "N selected", their size, "Deselect" and the list's one
// destructive action as a red button with the trash symbol. It lies over its host (a child of it,
// pinned to the host's bottom edge, 20 px from the sides and 12 px from the bottom, placed again
// whenever the host resizes) and slides up while fading in, and back down while fading out. It
// decides nothing: the host says when it is present, with what count and size, and acts on both
// signals.
//
//   auto* bar = new SelectionBar(QStringLiteral("Move to Trash…"), listCard);
//   connect(bar, &SelectionBar::clearChosen, this, [this] { selection_.clear(); refresh(); });
//   connect(bar, &SelectionBar::actionChosen, this, [this] { store_.remove(selectedRemovables()); });
//   ... bar->setSelection(count, bytes); bar->setPresent(count > 0);
class SelectionBar : public QWidget {
    Q_OBJECT
public:
    SelectionBar(const QString& actionTitle, QWidget* host);

    void setSelection(int64_t count, uint64_t bytes);
    void setActionTitle(const QString& title);
    // Slides in or out (at once when animations are off or `animated` is false).
    void setPresent(bool present, bool animated = true);
    bool isPresent() const { return present_; }
    bool isAnimating() const;
    const SelectionBarPresenter::View& view() const { return view_; }
    Button* deselectButton() const { return deselect_; }
    Button* actionButton() const { return action_; }
    // What the host keeps free under its last row so the bar never hides it.
    int reservedHeight() const;
    // The bar's own rounded rectangle, in the host's coordinates once placed.
    QRect barGeometry() const;

signals:
    void clearChosen();
    void actionChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void setShown(double shown); // 0: out of sight below the edge, 1: in place
    void apply();

    SelectionBarPresenter::View view_;
    Label* count_ = nullptr;
    Label* size_ = nullptr;
    Button* deselect_ = nullptr;
    Button* action_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    bool present_ = false;
    double shown_ = 0;
    QImage shadow_; // drawn once per size and pixel ratio
};

} // namespace quillmere
