#include "DesignSystem/EmptyState.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/TextBalance.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kMessageWidth = 440;

struct Look {
    int minimumHeight, symbol, marginX, marginY;
};

Look look(EmptyState::Ground ground) {
    return ground == EmptyState::Ground::panel ? Look{180, 40, 48, 24} : Look{112, 28, 16, 12};
}

} // namespace

EmptyState::EmptyState(const QString& title, std::string symbol, const QString& message, QWidget* parent)
    : EmptyState(title, std::move(symbol), message, Ground::panel, parent) {}

EmptyState::EmptyState(const QString& title, std::string symbol, const QString& message, Ground ground, QWidget* parent)
    : GlassPanel(GlassShape::rounded(16), std::nullopt, false, parent), ground_(ground) {
    const Look l = look(ground);
    setMinimumHeight(l.minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(l.marginX, l.marginY, l.marginX, l.marginY);
    column->setSpacing(8);
    column->addStretch(1);
    auto* icon = Symbols::themedLabel(std::move(symbol), [] { return Theme::shared().secondary(); }, l.symbol, this);
    icon->setFixedSize(l.symbol, l.symbol);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    title_ = new Label(QString(), Theme::font(TextStyle::title3, QFont::Bold), Foreground::primary, this);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    message_ = new Label(QString(), Theme::font(TextStyle::body), Foreground::secondary, this);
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
    column->addStretch(1);
    setTexts(title, message);
    // What replaces the state (a list, a page's content) must not send the focus off to the
    // sidebar's search field.
    FocusHandOff::keepOnHide(this);
}

void EmptyState::setTexts(const QString& title, const QString& message) {
    title_->setTextIfChanged(title);
    title_->setVisible(!title.isEmpty());
    message_->setTextIfChanged(message);
    message_->setVisible(!message.isEmpty());
    balanceMessage();
    Accessibility::setName(this, title.isEmpty() ? message : title);
    Accessibility::setDescription(this, title.isEmpty() ? QString() : message);
    describeAction();
}

// Tab comes to the button and passes the words above it by: the button says what they say, which
// also tells it from a button of the same title elsewhere (the page header's).
void EmptyState::describeAction() {
    if (!action_) return;
    QStringList words;
    for (const QString& text : {title_->text(), message_->text()})
        if (!text.isEmpty()) words << text;
    Accessibility::setDescription(action_, words.join(QStringLiteral(". ")));
}

QString EmptyState::title() const { return title_->text(); }

QString EmptyState::message() const { return message_->text(); }

void EmptyState::setAction(const QString& title, bool primary, std::string symbol, Button::Size size) {
    if (!action_) {
        actionSlot_ = new QStackedWidget(this);
        action_ = new Button(title, primary ? Button::Role::primary : Button::Role::secondary, actionSlot_);
        connect(action_, &Button::clicked, this, &EmptyState::actionChosen);
        auto* spinnerBox = new QWidget(actionSlot_);
        auto* spinnerRow = new QHBoxLayout(spinnerBox);
        spinnerRow->setContentsMargins(0, 0, 0, 0);
        spinnerRow->addWidget(new Spinner(spinnerBox), 0, Qt::AlignCenter);
        actionSlot_->addWidget(action_);
        actionSlot_->addWidget(spinnerBox);
        // While the spinner stands in the button's place, the state holds the keyboard (and is
        // read): the focus waits there for what the work brings.
        FocusHandOff::outcomeLine(this);
        auto* column = static_cast<QVBoxLayout*>(layout());
        // Under the message, before the closing stretch.
        column->insertSpacing(column->count() - 1, 6);
        column->insertWidget(column->count() - 1, actionSlot_, 0, Qt::AlignHCenter);
    }
    action_->setText(title);
    action_->setRole(primary ? Button::Role::primary : Button::Role::secondary);
    action_->setSymbol(std::move(symbol));
    action_->setControlSize(size);
    actionSlot_->setFixedSize(action_->sizeHint());
    actionSlot_->setCurrentIndex(busy_ ? 1 : 0);
    describeAction();
}

void EmptyState::setBusy(bool busy) {
    busy_ = busy;
    if (!actionSlot_) return;
    if (busy) FocusHandOff::pass(action_, this);
    actionSlot_->setCurrentIndex(busy ? 1 : 0);
    if (!busy && hasFocus()) action_->setFocus(FocusHandOff::reason());
}

void EmptyState::resizeEvent(QResizeEvent* event) {
    GlassPanel::resizeEvent(event);
    balanceMessage();
}

// Within 440 px and the panel, the message's lines come out even.
void EmptyState::balanceMessage() {
    const QMargins margins = layout()->contentsMargins();
    const int room = std::min(kMessageWidth, width() - margins.left() - margins.right());
    // Before its first layout the panel has no width yet: the plain limit until it has.
    message_->setMaximumWidth(room > 0 ? balancedWidth(message_->text(), message_->font(), room) + 1 : kMessageWidth);
}

void EmptyState::paintEvent(QPaintEvent* event) {
    // Inside a card the card is the surface.
    if (ground_ == Ground::panel) GlassPanel::paintEvent(event);
}

} // namespace quillmere

#include "moc_EmptyState.cpp"
