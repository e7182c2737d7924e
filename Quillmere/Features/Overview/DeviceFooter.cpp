#include "Features/Overview/DeviceFooter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Overview/PopupParts.h"

namespace quillmere {

namespace {

constexpr double kTitleScale = 0.8; // a quick action's title shrinks this far before it is cut

// A small capsule label with a symbol: the system's name, the uptime.
class InfoPill : public QWidget {
public:
    // A pill that `shrinks` may cut its text when the footer is narrow; the other keeps it whole.
    InfoPill(const std::string& symbol, bool shrinks, QWidget* parent) : QWidget(parent), shrinks_(shrinks) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 4, 10, 4);
        row->setSpacing(5);
        row->addWidget(symbolLabel(symbol, Foreground::secondary, 12, this), 0, Qt::AlignVCenter);
        text = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, this);
        text->setSingleLine(true);
        row->addWidget(text, 1, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    Label* text = nullptr;

    QSize minimumSizeHint() const override { return shrinks_ ? QWidget::minimumSizeHint() : sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool dark = Theme::shared().isDark();
        WashPanel::paint(p, rect(), GlassShape::pill(), 0.07, dark, QPen(Theme::withAlpha(Theme::primary(dark), 0.1), 1));
    }

private:
    bool shrinks_;
};

} // namespace

QuickActionButton::QuickActionButton(const OverviewPresenter::QuickAction& action, QWidget* parent)
    : SurfaceButton(GlassShape::rounded(12), std::nullopt, parent), page_(action.page) {
    setMinimumHeight(84);
    // As wide as the longest title at the smallest size it may shrink to, whichever this one is:
    // the four stay one width, and the device block's texts keep their room.
    const QFontMetrics metrics(Theme::font(TextStyle::callout, QFont::Medium));
    int widest = 0;
    for (const auto& a : OverviewPresenter::kQuickActions) widest = std::max(widest, metrics.horizontalAdvance(qs(a.title)));
    setMinimumWidth(static_cast<int>(std::ceil(widest * kTitleScale)) + 16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 8, 6, 8);
    column->setSpacing(9);
    column->addStretch(1);
    auto* symbol = Symbols::themedLabel(std::string(action.symbol), [] { return Theme::shared().figure(Hues::accent); }, 22, this);
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    // The footer sets the size the four titles share (fitTitles).
    title_ = new Label(qs(action.title), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, this);
    title_->setSingleLine(true);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    column->addStretch(1);
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child)) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(qs(action.title));
    setPlainToolTip(this, qs(OverviewPresenter::opensHelp(action.page)));
}

DeviceFooter::DeviceFooter(QWidget* parent) : GlassPanel(GlassShape::rounded(16), std::nullopt, false, parent) {
    auto* row = row_ = new QHBoxLayout(this);
    // Ten points above and below leave the quick actions their 84 px inside the 104 px footer.
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(24);

    auto* device = new QHBoxLayout();
    device->setSpacing(16);
    machine_ = new QLabel(this);
    machine_->setFixedSize(96, 72);
    machine_->setAlignment(Qt::AlignCenter);
    device->addWidget(machine_, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout();
    text->setSpacing(5);
    text->addStretch(1);
    auto* name = new QHBoxLayout();
    name->setSpacing(8);
    logo_ = new QLabel(this);
    logo_->setFixedSize(15, 15);
    name->addWidget(logo_, 0, Qt::AlignVCenter);
    model_ = new Label(QString(), Theme::font(TextStyle::headline), Foreground::primary, this);
    model_->setSingleLine(true);
    name->addWidget(model_, 1, Qt::AlignVCenter);
    text->addLayout(name);
    detail_ = new Label(QString(), Theme::font(TextStyle::callout), Foreground::secondary, this);
    detail_->setSingleLine(true); // cut at its end, never wrapped
    text->addWidget(detail_);
    auto* pills = new QHBoxLayout();
    pills->setSpacing(8);
    auto* os = new InfoPill("desktopcomputer", true, this);
    os_ = os->text;
    auto* uptime = new InfoPill("clock", false, this);
    uptime_ = uptime->text;
    pills->addWidget(os, 0);
    pills->addWidget(uptime, 0);
    pills->addStretch(1);
    text->addLayout(pills);
    text->addStretch(1);
    device->addLayout(text, 1);
    row->addLayout(device, 0); // its natural width; the actions share the rest

    auto* rule = new QWidget(this); // the divider, coloured with the scheme below
    rule->setFixedSize(1, 72);
    rule->setObjectName(QStringLiteral("footerRule"));
    row->addWidget(rule, 0, Qt::AlignVCenter);

    auto* actions = actionRow_ = new QHBoxLayout();
    actions->setSpacing(12);
    for (const auto& action : OverviewPresenter::kQuickActions) {
        auto* button = new QuickActionButton(action, this);
        const Page page = action.page;
        connect(button, &SurfaceButton::clicked, this, [this, page] { emit pageChosen(page); });
        actions->addWidget(button, 1);
        actions_.push_back(button);
        button->title()->installEventFilter(this);
    }
    row->addLayout(actions, 1);

    connect(&Theme::shared(), &Theme::changed, this, [this] {
        paintSymbols();
        fitTitles();
        update();
    });
    paintSymbols();
}

void DeviceFooter::setFooter(const OverviewPresenter::Footer& footer) {
    if (footer == footer_) return;
    const bool symbols = footer.machineSymbol != footer_.machineSymbol || footer.logo != footer_.logo;
    footer_ = footer;
    model_->setTextIfChanged(qs(footer_.model));
    detail_->setTextIfChanged(qs(footer_.detail));
    setPlainToolTip(detail_, qs(footer_.detail));
    os_->setTextIfChanged(qs(footer_.os));
    setPlainToolTip(os_, qs(footer_.os));
    uptime_->setTextIfChanged(qs(footer_.uptime));
    if (symbols) paintSymbols();
}

// A narrow footer keeps its machine symbol in a narrower frame and closes its gaps, so the texts,
// the system's name in its pill above all, keep what room there is.
void DeviceFooter::resizeEvent(QResizeEvent* event) {
    GlassPanel::resizeEvent(event);
    const bool wide = width() >= 800;
    machine_->setFixedWidth(wide ? 96 : 48);
    row_->setSpacing(wide ? 24 : 16);
    actionRow_->setSpacing(wide ? 12 : 8);
}

bool DeviceFooter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) fitTitles();
    return GlassPanel::eventFilter(watched, event);
}

void DeviceFooter::fitTitles() {
    int room = std::numeric_limits<int>::max();
    for (const auto* action : actions_) room = std::min(room, action->title()->contentsRect().width());
    QFont font = Theme::font(TextStyle::callout, QFont::Medium);
    const int smallest = std::max(1, static_cast<int>(std::floor(font.pixelSize() * kTitleScale)));
    const auto widest = [](const QFont& f) {
        const QFontMetricsF metrics(f);
        double w = 0;
        for (const auto& a : OverviewPresenter::kQuickActions) w = std::max(w, metrics.horizontalAdvance(qs(a.title)));
        return w;
    };
    while (font.pixelSize() > smallest && widest(font) > room) font.setPixelSize(font.pixelSize() - 1);
    for (auto* action : actions_)
        if (action->title()->font() != font) action->title()->setFont(font);
}

void DeviceFooter::paintSymbols() {
    const Theme& theme = Theme::shared();
    const qreal dpr = devicePixelRatioF();
    const std::string machine = footer_.machineSymbol.empty() ? "desktopcomputer" : footer_.machineSymbol;
    machine_->setPixmap(Symbols::pixmap(machine, theme.secondary(), 44, dpr));
    // The distribution's own logo when the icon theme has it, else the computer symbol.
    const QIcon logo = footer_.logo ? QIcon::fromTheme(qdata(*footer_.logo)) : QIcon();
    logo_->setPixmap(logo.isNull() ? Symbols::pixmap("applelogo", theme.primary(), 15, dpr)
                                   : Symbols::themedIconPixmap(logo, 15, dpr, theme.primary()));
    if (auto* rule = findChild<QWidget*>(QStringLiteral("footerRule"))) {
        QPalette p = rule->palette();
        p.setColor(QPalette::Window, Theme::withAlpha(theme.primary(), 0.12));
        rule->setPalette(p);
        rule->setAutoFillBackground(true);
    }
}

} // namespace quillmere

#include "moc_DeviceFooter.cpp"
