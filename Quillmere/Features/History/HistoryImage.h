#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "Features/History/HistoryPresenter.h"

class QIODevice;

namespace quillmere {

// The history charts as an exported picture: a widget tree of its own, never shown, white and in
// the light scheme whatever the desktop's, 800 px wide with 20 px padding, the heading over the
// chart cards stacked 12 px apart (not the page's two columns), as tall as they need.
class HistoryImage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kPadding = 20;
    static constexpr int kSpacing = 12;
    static constexpr qreal kPixelRatio = 2;

    HistoryImage(const std::string& heading, const std::vector<HistoryPresenter::Chart>& charts,
                 QWidget* parent = nullptr);

    // Drawn at pixel ratio 2 (1,600 pixels wide); null when the image could not be allocated.
    QImage image();
    // One page of the picture's size in points, drawn once; false when the device refused.
    bool writePDF(QIODevice* device);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmere
