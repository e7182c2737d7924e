#pragma once

#include <QWidget>

#include "DesignSystem/Surface.h"

namespace quillmere {

// A glass panel that acts as one button: the whole rounded shape takes the click.
class PressablePanel : public GlassPanel {
    Q_OBJECT
public:
    explicit PressablePanel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A plain area that acts as one button (no surface of its own).
class PressableArea : public QWidget {
    Q_OBJECT
public:
    explicit PressableArea(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace quillmere
