/*
 * Lays controls out in one horizontal layout split by a stretch item: leading items go in before
 * it, trailing ones are appended after it.
 */
#include "DesignSystem/ToolbarRow.h"

#include <QHBoxLayout>

namespace quillmere {

namespace {
constexpr int kHeight = 32;
}

ToolbarRow::ToolbarRow(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    row_->addStretch(1);
}

void ToolbarRow::addLeading(QWidget* widget, int stretch) {
    // The insert pushes the middle stretch one place right, so after the increment `leading_` is
    // the stretch's own index: 1 after the first control.
    row_->insertWidget(leading_++, widget, stretch, Qt::AlignVCenter);
    // A stretching control takes the room itself: the middle gives way.
    if (stretch > 0) row_->setStretch(leading_, 0);
}

void ToolbarRow::addLeadingSpacing(int pixels) { row_->insertSpacing(leading_++, pixels); }

void ToolbarRow::addTrailing(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignVCenter); }

} // namespace quillmere

#include "moc_ToolbarRow.cpp"
