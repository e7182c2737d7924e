#pragma once

#include <vector>

#include <QWidget>

#include "Features/Storage/Components/CapacitySegment.h"

namespace quillmere {

// One whole split into coloured segments side by side, as a pill: the disk by kind on the
// overview, a folder by kind on the downloads and documents tabs. Segments keep the caller's
// order; those of 0 bytes take no room. Hatched segments carry white diagonal stripes. Each
// segment has its tooltip ("Label: size"); assistive technology reads "Storage breakdown" and
// every segment with its size.
//
//   auto* bar = new CapacityBar(22, this);
//   bar->setSegments(presenterSegments);
class CapacityBar : public QWidget {
    Q_OBJECT
public:
    explicit CapacityBar(int height = 22, QWidget* parent = nullptr);
    CapacityBar(std::vector<CapacitySegment> segments, int height, QWidget* parent = nullptr);

    void setSegments(std::vector<CapacitySegment> segments);
    const std::vector<CapacitySegment>& segments() const { return segments_; }
    // The tooltip at a point of the bar; empty between or beyond segments.
    QString tooltipAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<CapacitySegment> segments_;
};

} // namespace quillmere
