#pragma once

#include <QObject>

class QAbstractScrollArea;
class QScrollBar;
class QTimer;

namespace quillmere {

// Makes a scroll area's scroll bars slim and quiet: a thin knob without arrows or track, shown
// while the pointer is over the area or it scrolls, faded otherwise.
class MinimalScroller : public QObject {
    Q_OBJECT
public:
    // Adjusts `area`; a null area is left alone. The adjuster lives as the area's child.
    static MinimalScroller* apply(QAbstractScrollArea* area);

    bool isActive() const { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MinimalScroller(QAbstractScrollArea* area);
    void setActive(bool active);
    void wake();

    QAbstractScrollArea* area_;
    QTimer* idle_;
    bool active_ = false;
    bool hovered_ = false;
};

} // namespace quillmere
