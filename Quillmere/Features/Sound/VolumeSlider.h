#pragma once

#include <QSlider>

namespace quillmere {

// A horizontal slider drawn like the design system's bars: a capsule track filled in the accent
// colour up to a round white knob. A press anywhere on it moves the knob there and holds it, so
// one gesture sets a volume. Positions and hit-testing stay the style's.
class VolumeSlider : public QSlider {
    Q_OBJECT
public:
    explicit VolumeSlider(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QRect handleRect() const;

    bool keyboardFocus_ = false;
};

} // namespace quillmere
