#include "Features/Settings/SettingRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Settings/IconTile.h"

namespace quillmere {

SettingRow::SettingRow(const SettingsPresenter::Row& row, QWidget* control, QWidget* parent)
    : QWidget(parent), row_(row), control_(control) {
    setMinimumHeight(44);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 8, 10, 8);
    line->setSpacing(12);
    tile_ = new IconTile(row.symbol, row.hue, this);
    line->addWidget(tile_, 0, Qt::AlignVCenter);
    // The title and the detail stand in a box of their own, which a ring can go round: a ring
    // round the detail alone would cross its text and the title's, 1 px above it.
    texts_ = new QWidget(this);
    auto* texts = new QVBoxLayout(texts_);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    title_ = new Label(qs(row.title), Theme::font(TextStyle::body), Foreground::primary, texts_);
    title_->setWordWrap(true);
    texts->addWidget(title_);
    detail_ = new Label(qs(row.detail.value_or("")), Theme::font(TextStyle::caption), Foreground::secondary, texts_);
    detail_->setWordWrap(true);
    detail_->setVisible(row.detail.has_value());
    texts->addWidget(detail_);
    // The texts take the room the control leaves, keeping 12 px before it.
    line->addWidget(texts_, 1);
    if (control_) {
        control_->setParent(this);
        line->addWidget(control_, 0, Qt::AlignVCenter);
    }
    setAccessibleName(qs(row.title));
}

void SettingRow::setRow(const SettingsPresenter::Row& row) {
    if (row == row_) return;
    title_->setTextIfChanged(qs(row.title));
    detail_->setTextIfChanged(qs(row.detail.value_or("")));
    detail_->setVisible(row.detail.has_value());
    Accessibility::setName(this, qs(row.title));
    row_ = row;
}

} // namespace quillmere

#include "moc_SettingRow.cpp"
