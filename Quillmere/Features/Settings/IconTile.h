#pragma once

#include <string>

#include <QWidget>

#include "DesignSystem/Tone.h"

namespace quillmere {

// A settings row's icon: a white symbol on a small rounded square of the row's colour, darker at
// the bottom. Decoration only: the row's title says what it is.
class IconTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 28;

    IconTile(std::string symbol, Hue hue, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    Hue hue() const { return hue_; }
    // The square's colour: the hue, deep enough for the white symbol.
    static QColor fill(Hue hue, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    Hue hue_;
};

} // namespace quillmere
