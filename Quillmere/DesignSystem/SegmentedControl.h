#pragma once

#include <string>
#include <vector>

#include <QWidget>

namespace quillmere {

// A row of mutually exclusive segments on one rounded track, the chosen one raised: the popover's
// tab picker, a page's "Map | List" or range choice.
//
//   auto* picker = new SegmentedControl({QStringLiteral("Overview"), QStringLiteral("Apps")}, this);
//   picker->setCurrent(0);
//   connect(picker, &SegmentedControl::chosen, this, [this](int index) { ... });
//
// `chosen` fires for the user's click or arrow key only, never for setCurrent, so a page can set
// the control from its state without hearing itself. Titles are plain text.
//
// As the tabs of a page header (the settings' "General | Menu Bar | …"), each segment shows a
// symbol before its title and is as wide as both; they stand on a glass capsule and the chosen
// one on a capsule of the accent colour:
//
//   auto* tabs = new SegmentedControl({QStringLiteral("General"), QStringLiteral("Data")}, this);
//   tabs->setCapsuleTabs({"gearshape.fill", "externaldrive.fill"});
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
    // The capsule-tab form, with one symbol name per title (missing ones show none).
    void setCapsuleTabs(std::vector<std::string> symbols);
    bool isCapsuleTabs() const { return capsules_; }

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
    void choose(int index);
    // Capsule tabs: the width of one segment's symbol, gap and title, padded.
    int capsuleWidth(int index) const;
    int symbolSize() const;
    void paintCapsules(QPainter& p, bool dark);

    std::vector<QString> titles_;
    std::vector<std::string> symbols_;
    bool capsules_ = false;
    int current_ = -1;
    int hovered_ = -1;
    int pressed_ = -1;
    bool keyboardFocus_ = false; // the ring shows only for focus the keyboard moved here
};

} // namespace quillmere
