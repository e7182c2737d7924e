/*
 * Draws the overview tab: one clickable row per metric, a memory-pressure line and the insight
 * cards. refresh() asks the presenter for a view and compares it with shown_, then picks the
 * cheapest update that fits. It does nothing for an equal view, calls fill() when the same rows
 * remain, and calls build() when the set of rows or the presence of the pressure line changes. A
 * click on a row selects its page in the model's navigation and then asks for the main window.
 */
#include "MenuBar/PopoverOverviewTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Charts/Sparkline.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = PopoverOverviewPresenter;

namespace {

// All rows share this symbol width, so their titles start at the same x whatever the symbol.
constexpr int kSymbolWidth = 20;

// The spans own no points. They are meant for immediate use: refresh() passes them straight to
// present(), which copies the values it needs.
P::Series seriesOf(const LiveSeries& live) {
    return {.cpu = live.points(LiveKey::cpu), .memUsed = live.points(LiveKey::memUsed),
            .gpu = live.points(LiveKey::gpu), .netIn = live.points(LiveKey::netIn),
            .diskWrite = live.points(LiveKey::diskWrite), .battery = live.points(LiveKey::battery),
            .cpuTemp = live.points(LiveKey::cpuTemp)};
}

} // namespace

// row_ is set in the initializer list because paintSymbol() reads the symbol and hue from it, not
// from the parameter. The bar is created even without a fraction, at 0 and hidden, so that
// setRow() can show it later without touching the layout.
PopoverMetricRow::PopoverMetricRow(const P::MetricRow& row, QWidget* parent)
    : GlassPanel(GlassShape::rounded(12), std::nullopt, true, parent), row_(row) {
    connect(Clickable::attach(this), &Clickable::clicked, this, &PopoverMetricRow::clicked);
    ringFocus(this, {.shape = shape(), .anyReason = true});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(10);
    symbol_ = new QLabel(this);
    symbol_->setFixedWidth(kSymbolWidth);
    symbol_->setAlignment(Qt::AlignCenter);
    paintSymbol();
    layout->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    title_ = new Label(qs(row.title), Theme::font(TextStyle::callout), Foreground::primary, this);
    value_ = new Label(qs(row.value), Theme::valueFont(), Foreground::primary, this);
    value_->setSingleLine(true, 0.8);
    // The colour is worked out from the text itself, so it has to be set again after each text
    // change, as setRow() does.
    value_->setForeground(figureForeground(value_->text()));
    line->addWidget(title_);
    line->addStretch(1);
    line->addWidget(value_);
    text->addLayout(line);
    bar_ = new UsageBar(row.fraction.value_or(0), row.hue, 4, this);
    bar_->setVisible(row.fraction.has_value());
    text->addWidget(bar_);
    layout->addLayout(text, 1);

    sparkline_ = new Sparkline(row.hue, row.ceiling, false, 1.2, this);
    sparkline_->setFixedSize(60, 22);
    sparkline_->setValues(row.series);
    layout->addWidget(sparkline_, 0, Qt::AlignVCenter);
}

// The pixmap is drawn for the current theme colour and pixel ratio and does not follow later
// changes by itself; restyle() on the tab replaces the whole row.
void PopoverMetricRow::paintSymbol() {
    symbol_->setPixmap(Symbols::pixmap(row_.symbol, Theme::shared().figure(row_.hue), 16, devicePixelRatioF()));
}

// Updates the row in place. The bar and sparkline keep the hue from the constructor, which holds
// because present() gives each page one fixed hue and the tab rebuilds its rows when the pages
// change.
void PopoverMetricRow::setRow(const P::MetricRow& row) {
    if (row == row_) return;
    if (row.symbol != row_.symbol || row.hue != row_.hue) {
        // These two fields are stored ahead of the rest because paintSymbol() reads row_.
        row_.symbol = row.symbol;
        row_.hue = row.hue;
        paintSymbol();
    }
    title_->setTextIfChanged(qs(row.title));
    value_->setTextIfChanged(qs(row.value));
    value_->setForeground(figureForeground(value_->text()));
    bar_->setVisible(row.fraction.has_value());
    bar_->setFraction(row.fraction.value_or(0));
    sparkline_->setMaxValue(row.ceiling);
    sparkline_->setValues(row.series);
    // Stored last, as the comparisons above need the old values.
    row_ = row;
}

PopoverOverviewTab::PopoverOverviewTab(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent)
    : QWidget(parent), model_(model), showWindow_(std::move(showWindow)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
}

void PopoverOverviewTab::refresh() {
    auto view = P::present(model_.snapshot(), seriesOf(model_.live()), model_.insights());
    if (built_ && view == shown_) return;
    auto pages = [](const P::View& v) {
        std::vector<Page> out;
        for (const auto& r : v.rows) out.push_back(r.page);
        return out;
    };
    // The pages stand for the layout: if the GPU row vanishes, the lists differ and every row is
    // rebuilt. When they match, the row widgets survive the tick, and with them the keyboard
    // focus.
    if (!built_ || pages(view) != pages(shown_) || view.pressure.has_value() != shown_.pressure.has_value()) {
        build(view);
    } else {
        fill(view);
        // Evidence carries live figures: only the cards are laid out again, never the rows.
        if (view.insights != shown_.insights) rebuildInsights(view.insights);
    }
    shown_ = std::move(view);
    built_ = true;
}

// Clearing built_ gets refresh() past the equality check and into build(), even when no figure has
// changed.
void PopoverOverviewTab::restyle() {
    built_ = false;
    refresh();
}

// Empties the layout and creates everything anew, including insights_. The final stretch is a
// layout item without a widget, hence the null check.
void PopoverOverviewTab::build(const P::View& view) {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old widgets are about to be deleted, so the pointers to them are dropped first.
    // pressure_ and swap_ may stay null afterwards, when the view has no pressure line.
    rows_.clear();
    pressure_ = nullptr;
    swap_ = nullptr;

    for (size_t i = 0; i < view.rows.size(); ++i) {
        auto* row = new PopoverMetricRow(view.rows[i], this);
        connect(row, &PopoverMetricRow::clicked, this, [this, row] {
            // The page is read from the row at the time of the click, so it matches what setRow()
            // stored last. The connection ends with the row, so the captured pointer does not
            // outlive it.
            model_.navigation().setSelectedPage(row->row().page);
            if (showWindow_) showWindow_(row->row().page);
        });
        rows_.push_back(row);
        layout_->addWidget(row);
        // Index 1 is the memory row: present() adds CPU and memory first and unconditionally, so
        // the line lands right below memory.
        if (i == 1 && view.pressure) {
            auto* line = new QWidget(this);
            auto* h = new QHBoxLayout(line);
            h->setContentsMargins(12, 0, 0, 0);
            h->setSpacing(8);
            pressure_ = new PressureBadge(view.pressure->pressure, view.pressure->percent, line);
            swap_ = new Label(qs(view.pressure->swap), Theme::font(TextStyle::caption), Foreground::secondary, line);
            h->addWidget(pressure_);
            h->addWidget(swap_);
            h->addStretch(1);
            layout_->addWidget(line);
        }
    }

    insights_ = new QWidget(this);
    insightsLayout_ = new QVBoxLayout(insights_);
    insightsLayout_->setContentsMargins(0, 0, 0, 0);
    insightsLayout_->setSpacing(layout_->spacing());
    layout_->addWidget(insights_);
    rebuildInsights(view.insights);
    layout_->addStretch(1);
}

void PopoverOverviewTab::rebuildInsights(const std::vector<P::InsightCard>& insights) {
    while (QLayoutItem* item = insightsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Hidden when empty, so that the layout leaves no gap for it.
    insights_->setVisible(!insights.empty());
    if (insights.empty()) return;
    auto* heading = new Label(qs(P::kInsightsHeading), Theme::font(TextStyle::headline), Foreground::primary, insights_);
    heading->setContentsMargins(0, 4, 0, 0);
    insightsLayout_->addWidget(heading);
    for (const auto& insight : insights) {
        auto* card = new GlassPanel(GlassShape::rounded(12), std::nullopt, false, insights_);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(10, 10, 10, 10);
        h->setSpacing(8);
        // Copied so that the lambda below holds its own value and no reference to the loop's
        // element, which it may outlive.
        const Hue hue = insight.hue;
        auto* symbol = Symbols::themedLabel(insight.symbol, [hue] { return Theme::shared().figure(hue); }, 16, card);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setFixedWidth(18);
        h->addWidget(symbol, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* title = new Label(qs(insight.title), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, card);
        auto* evidence = new Label(qs(insight.evidence), Theme::font(TextStyle::caption), Foreground::secondary, card);
        title->setWordWrap(true);
        evidence->setWordWrap(true);
        text->addWidget(title);
        text->addWidget(evidence);
        h->addLayout(text, 1);
        insightsLayout_->addWidget(card);
    }
}

// Matches rows by index, so it relies on refresh() having checked that the pages are the same and
// in the same order. Insights are left to rebuildInsights().
void PopoverOverviewTab::fill(const P::View& view) {
    for (size_t i = 0; i < rows_.size() && i < view.rows.size(); ++i) rows_[i]->setRow(view.rows[i]);
    if (!view.pressure) return;
    if (pressure_) pressure_->setPressure(view.pressure->pressure, view.pressure->percent);
    if (swap_) swap_->setTextIfChanged(qs(view.pressure->swap));
}

} // namespace quillmere

#include "moc_PopoverOverviewTab.cpp"
