#pragma once

#include <optional>

#include "DesignSystem/Surface.h"

namespace quillmere {

// A surface that acts as a button: a click inside its shape, or Space or Return while it has the
// keyboard focus, emits clicked(); a ring in the accent colour shows the focus. It stands on glass,
// or on a faint wash of the primary colour for rows inside cards and popups.
class SurfaceButton : public GlassPanel {
    Q_OBJECT
public:
    SurfaceButton(GlassShape shape, std::optional<QColor> tint, QWidget* parent = nullptr);
    // A wash of the primary colour at `opacity` instead of glass.
    static SurfaceButton* washed(double radius, double opacity, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> wash_;
};

} // namespace quillmere
