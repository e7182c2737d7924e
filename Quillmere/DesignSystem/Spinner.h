#pragma once

#include <QWidget>

class QTimer;

namespace quillmere {

// A small indeterminate progress indicator: a faint ring with a turning arc. It turns only while
// shown, so a hidden one costs nothing.
//
//   auto* busy = new Spinner(this);          // 14 px, the small control size
//   row->addWidget(busy, 0, Qt::AlignVCenter);
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int size = 14);

    bool isTurning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int angle_ = 0;
};

} // namespace quillmere
