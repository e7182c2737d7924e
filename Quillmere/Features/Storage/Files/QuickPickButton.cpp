/*
 * Puts a symbol, a title and a size in a row on one washed surface button that fills the whole
 * widget. The labels start empty and the symbol does not exist until setPick() has run. Clicks on
 * the inner button are passed on as the widget's own signal.
 */
#include "Features/Storage/Files/QuickPickButton.h"

#include <QHBoxLayout>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/SurfaceButton.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

QuickPickButton::QuickPickButton(QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    button_ = SurfaceButton::washed(14, 0.07, this);
    button_->setCursor(Qt::PointingHandCursor);
    outer->addWidget(button_);
    auto* row = new QHBoxLayout(button_);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    title_ = new Label(QString(), Theme::font(TextStyle::callout), Foreground::primary, button_);
    sum_ = new Label(QString(), Theme::valueFont(), Foreground::secondary, button_);
    // The lambda is called on the spot, so setFont() gets a finished font: the value font, brought
    // to the callout's pixel size to match the title beside it.
    sum_->setFont([] {
        QFont font = Theme::valueFont();
        font.setPixelSize(Theme::pixelSize(TextStyle::callout));
        return font;
    }());
    row->addWidget(title_);
    row->addWidget(sum_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button_, &SurfaceButton::clicked, this, &QuickPickButton::clicked);
}

void QuickPickButton::setPick(const FolderTabPresenter::QuickPick& pick) {
    // Compares with the old pick, so it has to come before pick_ is overwritten. The symbol is
    // made on the first call and again only when its name changes; position 0 keeps it left of the
    // title.
    if (!symbol_ || pick.symbol != pick_.symbol) {
        delete symbol_;
        symbol_ = Symbols::themedLabel(pick.symbol, [] { return Theme::shared().primary(); }, 14, button_);
        static_cast<QHBoxLayout*>(button_->layout())->insertWidget(0, symbol_);
    }
    pick_ = pick;
    title_->setTextIfChanged(qs(pick.title));
    sum_->setTextIfChanged(qs(pick.sum));
    setPlainToolTip(this, qs(pick.tooltip));
    Accessibility::setName(this, qs(pick.title));
    // The capsule takes the focus: it is what a reader names.
    Accessibility::setName(button_, qs(pick.title) + QStringLiteral(", ") + qs(pick.sum));
    Accessibility::setDescription(button_, qs(pick.tooltip));
}

} // namespace quillmere

#include "moc_QuickPickButton.cpp"
