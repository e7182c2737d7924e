/*
 * Draws a round button with a count badge on its corner and opens a popup listing the insights
 * behind that count. The refresh step turns the model's insights into one presenter value, kept in
 * bell_, and the symbol, badge, accessible name and list are filled from it. It runs at
 * construction, when the insights change and when the theme changes. The popup is made on the
 * first click and kept for later ones.
 */
#include "Features/Overview/InsightsBell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/SurfaceButton.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Overview/PopupParts.h"

namespace quillmere {

namespace {

constexpr int kBell = 40;
constexpr int kOverhang = 3; // the badge sits 3 px out of the bell's top right corner

// The count on an accent capsule, white and bold.
class CountBadge : public Label {
public:
    explicit CountBadge(QWidget* parent) : Label(QString(), Theme::systemFont(10, QFont::Bold), Foreground::primary, parent) {
        setColor(Qt::white);
        setAlignment(Qt::AlignCenter);
        // Where the badge overlaps the button, clicks fall through to the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override {
        const int advance = fontMetrics().horizontalAdvance(text());
        // The 16 px floor makes a short count a circle: a 4 px text gives 16 wide, a 20 px text
        // gives 30.
        return {std::max(16, advance + 10), 16};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::brand()); // the deeper brand tone carries white text in both schemes
        const QRectF r(rect());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The base class paints the text on this same widget, and Qt allows one active painter per
        // device, so this one ends first.
        p.end();
        Label::paintEvent(event);
    }
};

} // namespace

InsightsBell::InsightsBell(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // Room for the badge to stand out of the bell's corner; as much below, so the bell stays
    // centred on the header's line.
    setFixedSize(kBell + kOverhang, kBell + 2 * kOverhang);
    button_ = new SurfaceButton(GlassShape::pill(), std::nullopt, this);
    button_->setGeometry(0, kOverhang, kBell, kBell);
    symbol_ = new QLabel(button_);
    symbol_->setAlignment(Qt::AlignCenter);
    symbol_->setGeometry(0, 0, kBell, kBell);
    symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child of the bell widget, not of the button: Qt clips children to their parent, which
    // would cut off the overhang.
    badge_ = new CountBadge(this);
    setPlainToolTip(button_, QStringLiteral("Insights"));
    Clickable::of(button_)->setExpanded(false);
    connect(button_, &SurfaceButton::clicked, this, &InsightsBell::toggleList);
    connect(&model_, &AppModel::insightsChanged, this, &InsightsBell::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &InsightsBell::refresh);
    // Shows the insights the model already holds; it must come after the button, symbol and badge
    // exist, since it uses all three.
    refresh();
}

// isHidden() reports an explicit hide, so the text is right even while the window itself is not on
// screen.
QString InsightsBell::badgeText() const { return badge_->isHidden() ? QString() : badge_->text(); }

bool InsightsBell::isListOpen() const { return popup_ && popup_->isVisible(); }

void InsightsBell::toggleList() {
    if (!popup_) {
        popup_ = new AnchoredPopup(button_);
        // Resets the expanded state also when the popup closes without a click on the bell.
        connect(popup_, &AnchoredPopup::closed, this, [this] { Clickable::of(button_)->setExpanded(false); });
    }
    popup_->toggle([this] { return listView(bell_); });
    // Asks the popup for its state after the toggle, which may have opened or closed it.
    Clickable::of(button_)->setExpanded(isListOpen());
}

void InsightsBell::refresh() {
    auto bell = OverviewPresenter::bell(model_.insights());
    // Compared before bell_ is overwritten below, as the old rows are gone after that.
    const bool listChanged = bell.rows != bell_.rows;
    bell_ = std::move(bell);
    symbol_->setPixmap(Symbols::pixmap(bell_.symbol, Theme::shared().figure(bell_.hue), 15, devicePixelRatioF()));
    badge_->setTextIfChanged(qs(bell_.badge));
    badge_->setVisible(!bell_.badge.empty());
    placeBadge();
    Accessibility::setName(button_, qs(bell_.accessibleLabel));
    if (isListOpen() && listChanged) popup_->setContent(listView(bell_)); // an open list follows the insights
}

// The badge widens with the count (it never abbreviates); its right edge stays at the corner.
void InsightsBell::placeBadge() {
    const QSize size = badge_->sizeHint();
    // With a width of 16 the badge starts at x = 27, with 30 at x = 13; both end at 43, the
    // widget's right edge.
    badge_->setGeometry(kBell + kOverhang - size.width(), 0, size.width(), size.height());
    badge_->raise();
}

QWidget* InsightsBell::listView(const OverviewPresenter::Bell& bell) {
    auto* view = popupColumn(340, QStringLiteral("Insights"));
    // The cast is unchecked: it relies on popupColumn laying its view out with a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(view->layout());
    if (bell.note) column->addWidget(noteLine("checkmark.circle", qs(*bell.note), view));
    for (const auto& row : bell.rows) {
        auto* box = new WashPanel(GlassShape::rounded(12), 0.05, view); // a row opens nothing
        QVBoxLayout* text = popupRow(box, row.symbol, row.hue, 2);
        auto* title = new Label(qs(row.title), Theme::font(TextStyle::body, QFont::Medium), Foreground::primary, box);
        title->setWordWrap(true);
        text->addWidget(title);
        text->addWidget(wrappingLine(qs(row.evidence), box));
        column->addWidget(box);
    }
    return view;
}

} // namespace quillmere

#include "moc_InsightsBell.cpp"
