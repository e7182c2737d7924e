#pragma once

#include <QWidget>

class QHBoxLayout;

namespace quillmere {

// One row of controls above a list or card: leading controls (a search field, a segmented
// control) at the left, trailing ones (buttons, a toggle with its label) at the right, 8 px apart,
// vertically centred in a 32 px row.
//
//   auto* bar = new ToolbarRow(this);
//   bar->addLeading(search);
//   bar->addTrailing(new Label(...));
//   bar->addTrailing(toggle);
//
// A leading control with a stretch factor takes the room the others leave.
class ToolbarRow : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarRow(QWidget* parent = nullptr);

    void addLeading(QWidget* widget, int stretch = 0);
    void addTrailing(QWidget* widget);
    // A wider gap between groups of controls on the same side.
    void addLeadingSpacing(int pixels);

private:
    QHBoxLayout* row_ = nullptr;
    int leading_ = 0; // items before the middle stretch
};

} // namespace quillmere
