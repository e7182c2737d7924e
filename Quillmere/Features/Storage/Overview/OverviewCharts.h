#pragma once

#include <QWidget>

#include "Features/Storage/Overview/StorageOverviewPresenter.h"

namespace quillmere {

// The overview's analysis charts, painted from the presenter's cards; they do nothing on a click.

// Space by kind: one horizontal bar per kind, largest first, names on the left and the size after
// each bar; rows × 26 + 6 px tall.
class KindsChart : public QWidget {
    Q_OBJECT
public:
    explicit KindsChart(QWidget* parent = nullptr);
    void setCard(const StorageOverviewPresenter::KindsCard& card);
    // Where the bar of row `index` is drawn at the current size.
    QRectF barRect(size_t index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double labelWidth() const;

    StorageOverviewPresenter::KindsCard card_;
};

// A donut of the biggest entries of home, the slices' total in its hole; 170 × 170 px.
class DonutChart : public QWidget {
    Q_OBJECT
public:
    explicit DonutChart(QWidget* parent = nullptr);
    void setCard(const StorageOverviewPresenter::FoldersCard& card);
    QSize sizeHint() const override { return {170, 170}; }
    QSize minimumSizeHint() const override { return {170, 170}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StorageOverviewPresenter::FoldersCard card_;
};

// Vertical bars over fixed labels (files by size or by last use); 150 px tall, no label at 0.
class BucketChart : public QWidget {
    Q_OBJECT
public:
    explicit BucketChart(QWidget* parent = nullptr);
    void setCard(const StorageOverviewPresenter::BucketCard& card);
    QRectF barRect(size_t index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StorageOverviewPresenter::BucketCard card_;
};

} // namespace quillmere
