#include "Features/Welcome/WelcomeSheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/TextBalance.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/Toggle.h"
#include "Features/Welcome/WelcomePresenter.h"

namespace quillmere {

namespace P = WelcomePresenter;

namespace {

constexpr int kPadding = 32;
constexpr int kTextWidth = WelcomePresenter::kWidth - 2 * kPadding;

// A wrapped label kept to its balanced width.
void balance(Label* label, int width) { label->setMaximumWidth(balancedWidth(label->text(), label->font(), width) + 1); }

QWidget* pointRow(const P::Point& point, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const int size = Theme::pixelSize(TextStyle::title3);
    QLabel* symbol = Symbols::themedLabel(point.symbol, [hue = point.hue] { return Theme::shared().figure(hue); }, size, row);
    symbol->setFixedWidth(28);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new Label(qs(point.title), Theme::font(TextStyle::headline), Foreground::primary, row);
    auto* text = new Label(qs(point.text), Theme::font(TextStyle::callout), Foreground::secondary, row);
    title->setWordWrap(true);
    text->setWordWrap(true);
    balance(text, kTextWidth - 28 - 12);
    texts->addWidget(title);
    texts->addWidget(text);
    line->addLayout(texts, 1);
    // The balanced text leaves room over: it stays on the right, so every row starts at the
    // margin and the points' symbols and texts line up in two columns.
    line->setAlignment(Qt::AlignLeft);
    return row;
}

} // namespace

WelcomeSheet::WelcomeSheet(AppModel& model, std::function<void()> showMainWindow, QWidget* parent)
    : QDialog(parent), model_(model), showMainWindow_(std::move(showMainWindow)) {
    setWindowTitle(qs(P::kTitle));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(16);

    column->addWidget(new LogoMark(56, this));
    // The large-title size: a step above the pages' titles.
    auto* title = new Label(qs(P::kTitle), Theme::systemFont(26, QFont::Bold), Foreground::primary, this);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* subtitle = new Label(qs(P::kSubtitle), Theme::font(TextStyle::body), Foreground::secondary, this);
    subtitle->setWordWrap(true);
    balance(subtitle, kTextWidth);
    column->addWidget(subtitle);

    auto* points = new QVBoxLayout;
    points->setSpacing(12);
    for (const P::Point& point : P::points()) points->addWidget(pointRow(point, this));
    column->addLayout(points);

    auto* toggleLine = new QHBoxLayout;
    toggleLine->setSpacing(10);
    notifications_ = new Toggle(this);
    notifications_->setAccessibleName(qs(P::kNotifications));
    notifications_->setChecked(model_.settings().notificationsEnabled());
    toggleLine->addWidget(notifications_);
    toggleLine->addWidget(new Label(qs(P::kNotifications), Theme::font(TextStyle::body), Foreground::primary, this), 1);
    column->addLayout(toggleLine);

    auto* buttons = new QHBoxLayout;
    privacy_ = new Button(qs(P::kPrivacyDetails), Button::Role::secondary, this);
    start_ = new Button(qs(P::kGetStarted), Button::Role::primary, this);
    // Return presses the focused button, "Get Started" where no button has the focus.
    privacy_->setAutoDefault(false);
    start_->setDefault(true);
    buttons->addWidget(privacy_);
    buttons->addStretch(1);
    buttons->addWidget(start_);
    column->addLayout(buttons);
    connect(privacy_, &Button::clicked, this, &WelcomeSheet::privacyDetailsClicked);
    connect(start_, &Button::clicked, this, &WelcomeSheet::getStartedClicked);

    // As wide as the sheet is, whatever the window; as tall as the wrapped text needs.
    setFixedWidth(P::kWidth);
    setFixedHeight(column->heightForWidth(P::kWidth));
    start_->setFocus();
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WelcomeSheet::showEvent(QShowEvent* event) {
    if (!appeared_) {
        appeared_ = true;
        notifications_->setChecked(model_.settings().notificationsEnabled());
    }
    QDialog::showEvent(event);
}

void WelcomeSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // As a question does: the ring and a screen reader on "Privacy details" say what Return does.
        if (PressKeys::of(event) == PressKeys::Press::once) {
            Button* focused = qobject_cast<Button*>(focusWidget());
            (focused ? focused : start_)->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WelcomeSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    AmbientBackdrop::paint(p, rect(), Theme::shared().isDark(), Theme::shared().windowBackground());
}

void WelcomeSheet::getStartedClicked() {
    model_.settings().setNotificationsEnabled(notifications_->isChecked());
    // No permission to ask for: the desktop's notification service shows what it is sent.
    accept();
}

void WelcomeSheet::privacyDetailsClicked() {
    AppModel& model = model_;
    const auto showMainWindow = showMainWindow_;
    // The switch is not stored. The root view closes its sheet when the request ends; a sheet
    // shown on its own closes itself.
    model.navigation().setShowWelcome(false);
    if (isVisible()) reject();
    model.navigation().setSelectedPage(Page::settings);
    if (showMainWindow) showMainWindow();
}

} // namespace quillmere

#include "moc_WelcomeSheet.cpp"
