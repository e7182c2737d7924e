#pragma once

#include <string>

#include <QWidget>

#include "DesignSystem/Tone.h"

namespace quillmere {

// A symbol on a small tinted square, as page headers, tiles and sidebar rows show it.
class IconChip : public QWidget {
    Q_OBJECT
public:
    IconChip(std::string symbol, Hue hue, double size, QWidget* parent = nullptr);

    void setSymbol(std::string symbol, Hue hue);
    const std::string& symbol() const { return symbol_; }
    static double cornerRadius(double size) { return size * 0.28; }
    // The symbol's edge: half the chip, rounded to whole pixels so theme icons stay sharp.
    static int symbolSize(double size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    Hue hue_;
    double size_;
};

} // namespace quillmere
