#include "Features/Storage/Components/ScanPrompt.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kSymbol = 34;
constexpr int kMessageWidth = 440;
constexpr int kMinimumHeight = 220;
constexpr int kSpacing = 12;

} // namespace

ScanPrompt::ScanPrompt(std::string symbol, const QString& title, const QString& message, const QString& button,
                       QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kSpacing, 0, kSpacing);
    column->setSpacing(kSpacing);
    column->addStretch(1);
    auto* glyph = Symbols::themedLabel(std::move(symbol), [] { return Theme::shared().secondary(); }, kSymbol, this);
    glyph->setFixedSize(kSymbol, kSymbol);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    title_ = new Label(title, Theme::font(TextStyle::headline), Foreground::primary, this);
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = new Label(message, Theme::font(TextStyle::callout), Foreground::secondary, this);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    message_->setMaximumWidth(kMessageWidth);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A wrapped label asks for little width: the line gives it up to 440 px and centres the rest.
    auto* line = new QHBoxLayout();
    line->addStretch(1);
    line->addWidget(message_, 100);
    line->addStretch(1);
    column->addLayout(line);

    action_ = new QStackedWidget(this);
    button_ = new Button(button, Button::Role::primary, action_);
    connect(button_, &Button::clicked, this, &ScanPrompt::actionChosen);
    auto* spinnerBox = new QWidget(action_);
    auto* spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addWidget(new Spinner(spinnerBox), 0, Qt::AlignCenter);
    action_->addWidget(button_);
    action_->addWidget(spinnerBox);
    action_->setFixedSize(button_->sizeHint());
    column->addWidget(action_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ScanPrompt::setBusy(bool busy) {
    busy_ = busy;
    action_->setCurrentIndex(busy ? 1 : 0);
}

void ScanPrompt::setTexts(const QString& title, const QString& message) {
    title_->setTextIfChanged(title);
    message_->setTextIfChanged(message);
}

} // namespace quillmere

#include "moc_ScanPrompt.cpp"
