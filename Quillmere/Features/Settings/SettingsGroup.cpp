/*
 * Stacks an optional title, a glass panel of rows and an optional footer in one column. Rows are
 * added one by one to a layout inside the panel, while the footer label exists from the start and
 * is shown or hidden as its text comes and goes.
 */
#include "Features/Settings/SettingsGroup.h"

#include <QVBoxLayout>

#include "DesignSystem/Surface.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

SettingsGroup::SettingsGroup(std::optional<std::string> title, std::optional<std::string> footer, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (title) {
        title_ = new Label(qs(*title), Theme::systemFont(14, QFont::DemiBold), Foreground::primary, this);
        title_->setContentsMargins(4, 0, 0, 0);
        column->addWidget(title_);
    }
    panel_ = new GlassPanel(GlassShape::rounded(16), std::nullopt, false, this);
    auto* inner = new QVBoxLayout(panel_);
    inner->setContentsMargins(10, 6, 10, 6);
    inner->setSpacing(0);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(2);
    inner->addLayout(rowsLayout_);
    inner->addStretch(1); // rows at the top when the grid's row is taller
    column->addWidget(panel_, 1);
    footer_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, this);
    footer_->setWordWrap(true);
    footer_->setContentsMargins(6, 0, 6, 0);
    column->addWidget(footer_);
    setFooter(footer);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The panel becomes the row's parent and so deletes it; rows_ only records the order and owns
// nothing.
void SettingsGroup::addRow(QWidget* row) {
    row->setParent(panel_);
    rowsLayout_->addWidget(row);
    rows_.push_back(row);
}

void SettingsGroup::setFooter(const std::optional<std::string>& footer) {
    footer_->setTextIfChanged(qs(footer.value_or("")));
    footer_->setVisible(footer.has_value());
}

std::optional<QString> SettingsGroup::footer() const {
    // isHidden tells whether the label itself was hidden, so a footer is reported even while the
    // group isn't on screen. An empty string set as footer comes back as an empty string, not as
    // absent.
    if (footer_->isHidden()) return std::nullopt;
    return footer_->text();
}

} // namespace quillmere

#include "moc_SettingsGroup.cpp"
