#pragma once

#include <QWidget>

#include "Storage/StorageKind.h"

class QPainter;

namespace quillmere {

// A kind's coloured dot and name, with no frame: beside a file's name in a row, in legends of
// kinds. The file row paints it through `paint`, so a long list holds no chip widgets.
class KindChip : public QWidget {
    Q_OBJECT
public:
    explicit KindChip(StorageKind kind, QWidget* parent = nullptr);

    StorageKind kind() const { return kind_; }
    void setKind(StorageKind kind);

    // The chip's width and height as drawn.
    static QSizeF size(StorageKind kind);
    // Draws the chip with its left edge at `left`, centred on `centreY`.
    static void paint(QPainter& painter, double left, double centreY, StorageKind kind, bool dark);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StorageKind kind_;
};

} // namespace quillmere
