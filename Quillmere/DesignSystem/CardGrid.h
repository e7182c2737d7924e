#pragma once

#include <vector>

#include <QLayout>

#include "DesignSystem/CardGridMath.h"

namespace quillmere {

// Lays out the cards of a page: full cards alone on their row, half cards in balanced rows; every
// card of a row gets the row's tallest height, so neighbours end level. Height follows width.
class CardGridLayout : public QLayout {
    Q_OBJECT
public:
    explicit CardGridLayout(double minimum = 400, double spacing = 16, QWidget* parent = nullptr);
    ~CardGridLayout() override;

    void addWidget(QWidget* widget, CardSpan span);
    void addItem(QLayoutItem* item) override; // counts as full width
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    CardSpan span(int index) const;

    double minimumColumn() const { return minimum_; }
    double cardSpacing() const { return spacing_; }
    int columnCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    // Lays the rows out in `rect`; places the items only when `place` is set. Returns the height.
    int arrange(const QRect& rect, bool place) const;

    std::vector<QLayoutItem*> items_;
    std::vector<CardSpan> spans_;
    double minimum_;
    double spacing_;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

} // namespace quillmere
