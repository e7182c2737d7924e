#include "DesignSystem/EmptyState.h"

#include <QLabel>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

EmptyState::EmptyState(const QString& title, std::string symbol, const QString& message, QWidget* parent)
    : GlassPanel(GlassShape::rounded(16), std::nullopt, false, parent) {
    setMinimumHeight(180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 24, 48, 24);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = Symbols::themedLabel(std::move(symbol), [] { return Theme::shared().secondary(); }, 40, this);
    icon->setFixedSize(40, 40);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* heading = new Label(title, Theme::font(TextStyle::title3, QFont::Bold), Foreground::primary, this);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* text = new Label(message, Theme::font(TextStyle::body), Foreground::secondary, this);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    text->setVisible(!message.isEmpty());
    column->addWidget(text);
    column->addStretch(1);
    setAccessibleName(title);
    setAccessibleDescription(message);
}

void EmptyState::setAction(const QString& title, bool primary) {
    if (!action_) {
        action_ = new Button(title, primary ? Button::Role::primary : Button::Role::secondary, this);
        connect(action_, &Button::clicked, this, &EmptyState::actionChosen);
        auto* column = static_cast<QVBoxLayout*>(layout());
        // Under the message, before the closing stretch.
        column->insertSpacing(column->count() - 1, 6);
        column->insertWidget(column->count() - 1, action_, 0, Qt::AlignHCenter);
    }
    action_->setText(title);
    action_->setRole(primary ? Button::Role::primary : Button::Role::secondary);
}

} // namespace quillmere

#include "moc_EmptyState.cpp"
