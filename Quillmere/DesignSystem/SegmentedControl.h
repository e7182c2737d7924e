#pragma once

#include <vector>

#include <QAccessible>
#include <QWidget>

namespace quillmere {

// A row of mutually exclusive segments on one rounded track, the chosen one raised: the popover's
// tab picker, a view switch inside a card ("Map | List"), a range or unit choice. A page's own tabs
// are a TabStrip.
//
//   auto* picker = new SegmentedControl({QStringLiteral("Overview"), QStringLiteral("Apps")}, this);
//   picker->setCurrent(0);
//   connect(picker, &SegmentedControl::chosen, this, [this](int index) { ... });
//
// `chosen` fires for the user's click or arrow key only, never for setCurrent, so a page can set
// the control from its state without hearing itself. Titles are plain text.
//
// A screen reader hears the control, named as the page names it ("Range"), holding one radio
// button per segment, the chosen one checked; a control that switches views may say page tabs
// instead, the chosen one selected.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(std::vector<QString> titles, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(titles_.size()); }
    const QString& title(int index) const { return titles_.at(static_cast<size_t>(index)); }
    // -1: no segment chosen.
    int current() const { return current_; }
    void setCurrent(int index);
    // Where segment `index` lies, in the control's coordinates.
    QRect segmentRect(int index) const;
    // What each segment is to a screen reader: RadioButton (the default) or PageTab.
    void setSegmentRole(QAccessible::Role role) { segmentRole_ = role; }
    QAccessible::Role segmentRole() const { return segmentRole_; }
    // As the user's choice of segment `index`: chosen fires when it changes the current one.
    void choose(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int segmentAt(const QPoint& point) const;
    void announce(int index);

    std::vector<QString> titles_;
    int current_ = -1;
    int hovered_ = -1;
    int pressed_ = -1;
    bool keyboardFocus_ = false; // the ring shows only for focus the keyboard moved here
    QAccessible::Role segmentRole_ = QAccessible::RadioButton;
};

} // namespace quillmere
