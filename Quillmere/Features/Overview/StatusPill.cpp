/*
 * Shows the overall health as a tinted button and opens a popup that explains it. A health or
 * theme change runs refresh(), which redraws the pill and, while the popup is open, its content
 * too. Clicks go through toggleDetail(), which creates the popup on first use. A click on a row
 * ends in choose(), which may switch the page and then closes the popup. detail_ remembers what
 * was last drawn, so an evaluation with the same outcome leaves the open rows alone.
 */
#include "Features/Overview/StatusPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Overview/PopupParts.h"

namespace quillmere {

StatusPill::StatusPill(AppModel& model, QWidget* parent)
    : SurfaceButton(GlassShape::pill(), std::nullopt, parent), model_(model) {
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    dot_ = new ColorDot(Hue::green, 9, this);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    title_ = new Label(QString(), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, this);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(symbolLabel("chevron.down", Foreground::tertiary, 9, this), 0, Qt::AlignVCenter);
    // Lets clicks on the dot, the title and the chevron reach the button itself. It must run after
    // they are created, and the cast skips children that are not widgets, such as the layout.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child)) w->setAttribute(Qt::WA_TransparentForMouseEvents);

    setPlainToolTip(this, QStringLiteral("Why this status?"));
    setAccessibleDescription(QStringLiteral("Shows what needs attention"));
    Clickable::of(this)->setExpanded(false);
    connect(this, &SurfaceButton::clicked, this, &StatusPill::toggleDetail);
    connect(&model_, &AppModel::healthChanged, this, &StatusPill::refresh);
    // The tint is a concrete colour looked up in refresh(), so a theme change has to look it up
    // again.
    connect(&Theme::shared(), &Theme::changed, this, &StatusPill::refresh);
    // Fills in the first status without waiting for a signal, and needs dot_ and title_ to exist.
    refresh();
}

// Before the first click there is no popup, which counts as closed.
bool StatusPill::isDetailOpen() const { return popup_ && popup_->isVisible(); }

void StatusPill::toggleDetail() {
    if (!popup_) {
        popup_ = new AnchoredPopup(this);
        // The popup can also close from elsewhere, such as choose(), so the expanded state is
        // reset here and not just on a click.
        connect(popup_, &AnchoredPopup::closed, this, [this] { Clickable::of(this)->setExpanded(false); });
    }
    // The builder stores the detail it draws, which gives refreshDetail() something to compare
    // with.
    popup_->toggle([this] {
        detail_ = OverviewPresenter::statusDetail(model_.health());
        return detailView(detail_, [this](std::optional<Page> page) { choose(page); });
    });
    // Asks the popup after the toggle instead of assuming the outcome, since the same click may
    // open or close it.
    Clickable::of(this)->setExpanded(isDetailOpen());
}

// Without a page the selection stays as it is and the popup just closes.
void StatusPill::choose(std::optional<Page> page) {
    if (page) model_.navigation().setSelectedPage(*page);
    if (popup_) popup_->close();
}

void StatusPill::refresh() {
    status_ = OverviewPresenter::overallStatus(model_.health());
    title_->setTextIfChanged(qs(status_.title));
    dot_->setHue(status_.hue);
    setTint(Theme::shared().color(status_.hue));
    // Taken from the label after its update, so the spoken name matches the visible title.
    Accessibility::setName(this, title_->text());
    if (isDetailOpen()) refreshDetail(); // an open detail follows the evaluation
}

// Expects an open popup: popup_ is used without a check, and refresh() calls this only after
// isDetailOpen().
void StatusPill::refreshDetail() {
    auto detail = OverviewPresenter::statusDetail(model_.health());
    // Rebuilding replaces all the rows, so it is skipped when nothing in them has changed. A mere
    // theme change ends here.
    if (detail == detail_) return;
    detail_ = std::move(detail);
    popup_->setContent(detailView(detail_, [this](std::optional<Page> page) { choose(page); }));
}

// Builds a new view from the given detail. The choose parameter hides the member of that name, so
// rows report their page through the callback.
QWidget* StatusPill::detailView(const OverviewPresenter::StatusDetail& detail,
                                std::function<void(std::optional<Page>)> choose) {
    auto* view = popupColumn(380, qs(detail.heading));
    auto* column = static_cast<QVBoxLayout*>(view->layout());
    if (detail.note) column->addWidget(noteLine("checkmark.circle", qs(*detail.note), view));
    for (const auto& row : detail.rows) {
        auto* button = SurfaceButton::washed(12, 0.05, view);
        QVBoxLayout* text = popupRow(button, row.symbol, row.hue, 3);
        auto* head = new QHBoxLayout();
        auto* name = new Label(qs(row.name), Theme::font(TextStyle::body, QFont::Medium), Foreground::primary, button);
        head->addWidget(name, 0, Qt::AlignVCenter);
        // The stretch pushes the badge to the right edge, and the fixed spacing keeps 8 px between
        // it and a long name.
        head->addStretch(1);
        head->addSpacing(8);
        auto* badge = new StatusBadge(qs(row.label), row.status, button);
        head->addWidget(badge, 0, Qt::AlignVCenter);
        text->addLayout(head);
        QStringList spoken;
        for (const auto& evidence : row.evidence) {
            text->addWidget(wrappingLine(qs(evidence), button));
            spoken << qs(evidence);
        }
        // Runs once the row's labels and badge exist, so that a click on any of them counts as a
        // click on the row.
        for (QObject* child : button->children())
            if (auto* w = qobject_cast<QWidget*>(child)) w->setAttribute(Qt::WA_TransparentForMouseEvents);
        Accessibility::setName(button, qs(row.name) + QStringLiteral(", ") + badge->accessibleName()); // "Status: High"
        // Its lines follow its name, as a Health card's do.
        Accessibility::setDescription(button, spoken.join(QLatin1Char(' ')));
        // Copied because row refers into the detail, which refreshDetail() may replace while this
        // button still exists; the click handler must not depend on it.
        const std::optional<Page> destination = row.destination;
        QObject::connect(button, &SurfaceButton::clicked, button, [choose, destination] { choose(destination); });
        column->addWidget(button);
    }
    return view;
}

} // namespace quillmere

#include "moc_StatusPill.cpp"
