/*
 * Stacks two single-line labels in a column that gives up its width to its neighbours; new texts
 * go into the same labels, which live as long as the widget.
 */
#include "Features/Shared/TwoLineText.h"

#include <QVBoxLayout>

#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

TwoLineText::TwoLineText(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    title_ = new Label(title, Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, this);
    title_->setSingleLine(true);
    detail_ = new Label(detail, Theme::font(TextStyle::caption), Foreground::secondary, this);
    detail_->setSingleLine(true);
    column->addWidget(title_);
    column->addWidget(detail_);
    // Narrow rows cut the texts rather than push the figures and buttons out.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Ignored disregards the width the labels ask for, so without this floor a crowded row could
    // squeeze both to nothing.
    setMinimumWidth(60);
}

void TwoLineText::setTexts(const QString& title, const QString& detail) {
    title_->setTextIfChanged(title);
    detail_->setTextIfChanged(detail);
}

} // namespace quillmere

#include "moc_TwoLineText.cpp"
