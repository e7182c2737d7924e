#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QWidget>

#include "Features/Storage/Components/CapacitySegment.h"
#include "Features/Storage/Components/LegendPresenter.h"

namespace quillmere {

// Names the segments of a CapacityBar: a dot, the label and the size (with the share of `total`
// when one is given), in as many columns of at least 190 px as the width holds, filled row by row.
// The columns are worked out again on every resize; the height follows the width. Each entry's
// tooltip is its segment's detail.
//
//   auto* legend = new Legend(this);
//   legend->setItems(segments, capacity.total);
class Legend : public QWidget {
    Q_OBJECT
public:
    explicit Legend(QWidget* parent = nullptr);

    void setItems(const std::vector<CapacitySegment>& items, std::optional<uint64_t> total);
    const std::vector<LegendPresenter::Entry>& entries() const { return entries_; }
    int columns() const;
    // Where entry `index` lies at the current width.
    QRect entryRect(size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF entryRect(size_t index, int width) const;
    double rowHeight() const;

    std::vector<LegendPresenter::Entry> entries_;
    int columns_ = 1; // at the last resize
};

} // namespace quillmere
