/*
 * Builds the storage overview: a grid of cards filled from a view that the presenter works out
 * from the store's current state. The connected store signals all lead to refresh(), which
 * compares the new view with the one on show and hands the parts to their cards. The hero,
 * suggestions and trend cards last as long as the tab, while the four analysis cards exist only
 * while the view has a scan's results. Clicks go the other way: the analyze button to the store,
 * and review, explore and slice clicks to the context's navigation.
 */
#include "Features/Storage/Overview/OverviewTab.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Divider.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/CapacityBar.h"
#include "Features/Storage/Components/Legend.h"
#include "Features/Storage/Components/ScanControls.h"
#include "Features/Storage/Overview/OverviewCharts.h"

namespace quillmere {

namespace P = StorageOverviewPresenter;

namespace {

QHBoxLayout* row(QWidget* parent, int spacing) {
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(QWidget* parent, int spacing) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The date is seconds since the epoch, turned into a day in local time, so the same moment can
// give different days in different time zones. The time of day is dropped.
std::string shortDate(Date date) {
    const QDate day = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date)).date();
    return QLocale().toString(day, QLocale::ShortFormat).toStdString();
}

const P::Locale& presenterLocale() {
    // Built once and kept for the rest of the run, so returning a reference is sound. It holds
    // only function pointers; shortDate() asks for the default locale on each call.
    static const P::Locale l{.grouped = &ScanControls::grouped, .shortDate = &shortDate};
    return l;
}

// One slice of the donut as a borderless button: dot, name, size.
class SliceRow : public QWidget {
public:
    SliceRow(const P::Slice& slice, QWidget* parent) : QWidget(parent) {
        auto* layout = row(this, 7);
        layout->addWidget(new ColorDot(slice.hue, 9, this), 0, Qt::AlignVCenter);
        auto* name = new Label(qs(slice.name), Theme::font(TextStyle::callout), Foreground::primary, this);
        // The name takes the spare width and stays on one line, so each slice keeps to one row and
        // the size stands at the right edge.
        name->setSingleLine(true);
        layout->addWidget(name, 1);
        layout->addSpacing(6);
        auto* size = new Label(qs(slice.size), Theme::font(TextStyle::callout), Foreground::secondary, this);
        layout->addWidget(size);
        click = Clickable::attach(this);
        // A slice without a path has nothing to open: its row is still shown but can't be clicked,
        // and setSlices() connects nothing to it.
        click->setEnabled(slice.path.has_value());
        setAccessibleName(qs(slice.name) + QStringLiteral(", ") + qs(slice.size));
    }
    Clickable* click = nullptr;
};

} // namespace

// Makes both faces of the card once: note_ for a missing reading, and body_ with the figures, bar,
// legend and prompt. setHero() then only refills, shows and hides them, so no widget is replaced
// while it may hold the keyboard.
StorageHeroCard::StorageHeroCard(QWidget* parent) : QWidget(parent) {
    auto* outer = column(this, 0);
    card_ = new Card(std::nullopt, std::nullopt, nullptr, true, this);
    outer->addWidget(card_);

    note_ = new UnavailableNote(QString(), card_);
    note_->hide();

    body_ = new QWidget(card_);
    auto* body = column(body_, 12);
    auto* top = new QWidget(body_);
    auto* topRow = row(top, 12);
    figure_ = new BigFigure(QString(), std::nullopt, QString(), Hue::brand, top);
    figure_->setHue(std::nullopt);
    topRow->addWidget(figure_, 0, Qt::AlignBottom);
    topRow->addStretch(1);
    auto* figures = new QWidget(top);
    auto* figuresColumn = column(figures, 2);
    used_ = new Label(QString(), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, figures);
    used_->setAlignment(Qt::AlignRight);
    purgeable_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, figures);
    purgeable_->setAlignment(Qt::AlignRight);
    figuresColumn->addWidget(used_);
    figuresColumn->addWidget(purgeable_);
    topRow->addWidget(figures, 0, Qt::AlignBottom);
    body->addWidget(top);
    bar_ = new CapacityBar(P::kBarHeight, body_);
    body->addWidget(bar_);
    legend_ = new Legend(body_);
    body->addWidget(legend_);

    prompt_ = new QWidget(body_);
    auto* promptColumn = column(prompt_, 12);
    promptColumn->addWidget(new Divider(prompt_));
    auto* promptRow = new QWidget(prompt_);
    auto* promptLayout = row(promptRow, 10);
    promptLayout->addWidget(
        Symbols::themedLabel(std::string(P::kPromptSymbol), [] { return Theme::shared().figure(Hues::accent); }, 16, promptRow),
        0, Qt::AlignVCenter);
    auto* text = new Label(qs(P::kAnalyzePrompt), Theme::font(TextStyle::callout), Foreground::secondary, promptRow);
    text->setWordWrap(true);
    promptLayout->addWidget(text, 1, Qt::AlignVCenter);
    spinner_ = new Spinner(promptRow);
    promptLayout->addWidget(spinner_, 0, Qt::AlignVCenter);
    analyze_ = new Button(qs(P::kAnalyzeButton), Button::Role::primary, promptRow);
    connect(analyze_, &Button::clicked, this, &StorageHeroCard::analyzeChosen);
    // The spinner takes the button's place: the keyboard waits on the prompt's line, and once the
    // analysis is in, goes on from the card's figure; it stays in the card.
    FocusHandOff::outcomeLine(text);
    FocusHandOff::outcomeLine(figure_);
    FocusHandOff::keepOnHide(analyze_, {text});
    promptLayout->addWidget(analyze_, 0, Qt::AlignVCenter);
    promptColumn->addWidget(promptRow);
    body->addWidget(prompt_);
    // Covers the case where the whole prompt goes. Its text line is hidden along with it and can't
    // take the focus, so the figure, which lies outside the prompt, does.
    FocusHandOff::keepOnHide(prompt_, {figure_});

    card_->addContent(note_);
    card_->addContent(body_);
}

void StorageHeroCard::setHero(const P::Hero& hero) {
    // applied_ lets the first call through even when the hero equals the default-made hero_;
    // without it the card would stay unfilled.
    if (applied_ && hero == hero_) return;
    applied_ = true;
    hero_ = hero;
    // Nothing in the body has meaning without a reading, so the rest is skipped and keeps its old
    // values while hidden. The next hero with a reading shows the body again and refills it.
    if (hero.unavailable) {
        body_->hide();
        note_->setReason(qs(*hero.unavailable));
        note_->show();
        return;
    }
    body_->show();
    figure_->setFigure(qs(hero.available), std::nullopt, qs(hero.caption));
    used_->setTextIfChanged(qs(hero.used));
    if (hero.usedHigh)
        used_->setHue(Hues::high);
    else
        used_->setForeground(Foreground::primary);
    // Hidden as well as emptied when there is no figure, so the layout gives the line no room.
    purgeable_->setVisible(hero.purgeable.has_value());
    purgeable_->setTextIfChanged(qs(hero.purgeable.value_or("")));
    bar_->setSegments(hero.bar);
    legend_->setItems(hero.legend, hero.legendTotal);
    // The footer decides what stands below the legend: analyze shows the prompt with the button,
    // analyzing the prompt with the spinner, and unreadable the note alone. Other values leave all
    // of these hidden, including a note left over from an earlier unavailable hero.
    const bool prompting = hero.footer == P::HeroFooter::analyze || hero.footer == P::HeroFooter::analyzing;
    prompt_->setVisible(prompting);
    spinner_->setVisible(hero.footer == P::HeroFooter::analyzing);
    analyze_->setVisible(hero.footer == P::HeroFooter::analyze);
    note_->setVisible(hero.footer == P::HeroFooter::unreadable);
    if (hero.footer == P::HeroFooter::unreadable) {
        // The note follows the bar and legend here.
        card_->contentLayout()->removeWidget(note_);
        // The constructor put the note before body_; adding it again places it last. It stays
        // there from then on, which does no harm when the hero is unavailable, since body_ is
        // hidden then.
        card_->contentLayout()->addWidget(note_);
        note_->setReason(qs(hero.unreadable));
    }
}

SuggestionsCard::SuggestionsCard(QWidget* parent) : QWidget(parent) {
    auto* outer = column(this, 0);
    // Made without a parent because the card it is handed to is only made on the next line.
    total_ = new Label(QString(), Theme::font(TextStyle::caption, QFont::DemiBold), Hues::good);
    card_ = new Card(qs(P::kSuggestionsTitle), std::string(P::kSuggestionsSymbol), total_, true, this);
    outer->addWidget(card_);
    rows_ = new QWidget(card_);
    column(rows_, 0);
    card_->addContent(rows_);
}

void SuggestionsCard::setSuggestions(const P::Suggestions& suggestions) {
    // As in the hero card, the flag makes the first call count. Equal suggestions stop here, which
    // spares the rows a full rebuild and lets a focused button keep its place.
    if (applied_ && suggestions == shown_) return;
    applied_ = true;
    shown_ = suggestions;
    total_->setVisible(suggestions.headerTotal.has_value());
    total_->setTextIfChanged(qs(suggestions.headerTotal.value_or("")));
    rebuild();
}

// A handful of rows that change only when a scan lands: laid out again each time.
void SuggestionsCard::rebuild() {
    QLayout* list = rows_->layout();
    // takeAt() hands over the layout item but does not delete its widget, so both are dealt with
    // here. The widget is hidden at once, because deleteLater() waits for the event loop and the
    // old row would otherwise show among the new ones. The delay also lets a button whose click
    // led here finish its own signal.
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These point into the widgets just discarded, so they are cleared before anything new is
    // made; what is not made again below stays null or empty.
    review_.clear();
    placeholder_ = nullptr;
    spinner_ = nullptr;

    // A placeholder and rows exclude each other: with a placeholder set, any rows are ignored. The
    // looking state gets a spinner with its text; the other placeholders get an empty state and no
    // spinner.
    if (shown_.placeholder != P::Placeholder::none) {
        if (shown_.placeholder == P::Placeholder::looking) {
            placeholder_ = new QWidget(rows_);
            auto* line = row(placeholder_, 8);
            spinner_ = new Spinner(placeholder_);
            line->addWidget(spinner_, 0, Qt::AlignVCenter);
            auto* text = new Label(qs(shown_.placeholderText), Theme::font(TextStyle::body), Foreground::secondary, placeholder_);
            text->setWordWrap(true);
            line->addWidget(text, 1, Qt::AlignVCenter);
        } else {
            placeholder_ = new EmptyState(QString(), std::string(P::kTidySymbol), qs(shown_.placeholderText),
                                          EmptyState::Ground::card, rows_);
        }
        list->addWidget(placeholder_);
        return;
    }
    for (size_t i = 0; i < shown_.rows.size(); ++i) {
        const P::Suggestion& s = shown_.rows[i];
        // The line goes before each row but the first, so three rows get two dividers and none at
        // the edges.
        if (i > 0) list->addWidget(new Divider(rows_));
        auto* line = new QWidget(rows_);
        auto* layout = row(line, 12);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(new IconChip(s.symbol, s.hue, 32, line), 0, Qt::AlignVCenter);
        auto* texts = new QWidget(line);
        auto* textColumn = column(texts, 2);
        auto* title = new Label(qs(s.title), Theme::font(TextStyle::body, QFont::Medium), Foreground::primary, texts);
        title->setWordWrap(true);
        auto* detail = new Label(qs(s.detail), Theme::font(TextStyle::caption), Foreground::secondary, texts);
        detail->setWordWrap(true);
        textColumn->addWidget(title);
        textColumn->addWidget(detail);
        layout->addWidget(texts, 1, Qt::AlignVCenter);
        layout->addSpacing(12);
        auto* size = new Label(qs(s.size), Theme::font(TextStyle::body, QFont::DemiBold), Foreground::primary, line);
        layout->addWidget(size, 0, Qt::AlignVCenter);
        auto* review = new Button(qs(P::kReview), Button::Role::secondary, line);
        review->setControlSize(Button::Size::small);
        // Copied for the lambda, since s refers into shown_, which the next setSuggestions()
        // overwrites while the button may still exist.
        const P::Action action = s.action;
        connect(review, &Button::clicked, this, [this, action] { emit reviewChosen(action); });
        layout->addWidget(review, 0, Qt::AlignVCenter);
        // Gives the line one spoken name of title and size, so a reader need not piece it together
        // from separate labels.
        line->setAccessibleName(qs(s.title) + QStringLiteral(", ") + qs(s.size));
        review_.push_back(review);
        list->addWidget(line);
    }
}

QWidget* makeOverviewTab(const StorageTabContext& context, QWidget* parent) { return new OverviewTab(context, parent); }

// Lays out the page, makes the lasting cards and connects the store. No store data is read here:
// the cards stay unfilled until the first refresh() that finds the tab visible.
OverviewTab::OverviewTab(const StorageTabContext& context, QWidget* parent) : QScrollArea(parent), context_(context) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    MinimalScroller::apply(this);
    // A Tab stop while it scrolls, so the keys scroll the tab.
    scrollStop(this, QStringLiteral("Overview"), 16);

    auto* content = new QWidget();
    auto* body = column(content, 0);
    grid_ = new CardGridLayout(P::kGridMinimum, P::kGridSpacing);
    body->addLayout(grid_);
    body->addSpacing(24);
    body->addStretch(1);
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on: the page's backdrop shows through

    hero_ = new StorageHeroCard(content);
    // Goes straight to the store; the prompt changes from button to spinner only when the store's
    // signals bring a new view.
    connect(hero_, &StorageHeroCard::analyzeChosen, &context_.store, &StorageModel::analyze);
    suggestions_ = new SuggestionsCard(content);
    connect(suggestions_, &SuggestionsCard::reviewChosen, this,
            [this](P::Action action) { context_.go(action.tab, action.mode); });

    trendCard_ = new Card(qs(P::kTrendTitle), std::string(P::kTrendSymbol), nullptr, true, content);
    trendNote_ = new UnavailableNote(qs(P::kTrendUnavailable), trendCard_);
    trendBox_ = new QWidget(trendCard_);
    auto* chartColumn = column(trendBox_, 8);
    trendChart_ = new HistoryChart({}, Hues::disk, &P::axisLabel, P::kTrendHeight, std::nullopt, trendBox_);
    trendSentence_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, trendBox_);
    chartColumn->addWidget(trendChart_);
    chartColumn->addWidget(trendSentence_);
    // Leaves the note standing as the trend card's content until setTrend() has a trend to show.
    trendBox_->hide();
    trendCard_->addContent(trendNote_);
    trendCard_->addContent(trendBox_);

    // The analysis cards are still null, so this places the three lasting cards, with the trend
    // across the full row. Without it the grid would be empty until the first refresh.
    relayout(true);

    StorageModel* store = &context_.store;
    // The list compiles only while all these signals have the same signature, as auto takes a
    // single type. Several of them may fire for one change; refresh() stops early when the view
    // comes out equal.
    for (auto signal : {&StorageModel::capacityChanged, &StorageModel::scanChanged, &StorageModel::scanningChanged,
                        &StorageModel::applicationsBytesChanged, &StorageModel::trendChanged,
                        &StorageModel::cleanupChanged, &StorageModel::folderScansChanged, &StorageModel::appsChanged})
        connect(store, signal, this, &OverviewTab::refresh);
}

void OverviewTab::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Catches up on signals that came while the tab was hidden. The widget already counts as
    // visible at this point, so refresh() doesn't just put the work off again.
    if (stale_) refresh();
}

P::Inputs OverviewTab::inputs() const {
    const StorageModel& s = context_.store;
    // Gathers one snapshot of the store for the presenter. The named fields must stay in the order
    // the struct declares them. The time is read on each call, so a view can change with the clock
    // even when the store has not.
    return {.capacity = s.capacity(), .scan = s.scan(), .scanning = s.scanning(),
            .applicationsBytes = s.applicationsBytes(), .trend = s.trend(), .cleanup = s.cleanup(),
            .folderScans = s.folderScans(), .apps = s.apps(), .home = s.home(), .downloads = s.userDirs().download,
            .now = Clock::now()};
}

void OverviewTab::refresh() {
    if (!isVisible()) {
        stale_ = true; // a hidden tab catches up when it shows
        return;
    }
    stale_ = false;
    // The whole view is worked out on each visible refresh, and widgets are touched only where it
    // differs from shown_.
    P::View view = P::present(inputs(), presenterLocale());
    if (applied_ && view == shown_) return;
    // Before the first view has been applied nothing counts as shown, whatever shown_ holds by
    // default.
    const bool hadScan = applied_ && shown_.kinds.has_value();
    const bool hasScan = view.kinds.has_value();
    hero_->setHero(view.hero);
    suggestions_->setSuggestions(view.suggestions);
    // Cards are made before they are filled below and dropped as soon as the view has no kinds;
    // kindsCard_ stands for all four, which are made and dropped together.
    if (hasScan && !kindsCard_) buildAnalysisCards();
    if (!hasScan && kindsCard_) dropAnalysisCards();
    if (hasScan) {
        // When a scan goes away, shown_.kinds is left empty, so the next scan always differs here
        // and the newly made widgets get filled. The folders, sizes and ages are read without a
        // test, so the presenter has to supply them whenever it supplies kinds.
        if (view.kinds != shown_.kinds) {
            fileCount_->setTextIfChanged(qs(view.kinds->files));
            kindsChart_->setCard(*view.kinds);
        }
        if (view.folders != shown_.folders) {
            donut_->setCard(*view.folders);
            // Replaces all slice rows, which is why it sits behind the comparison: an unchanged
            // card would otherwise lose the focus from its rows.
            setSlices(*view.folders);
        }
        // No comparison is needed for these two, because the charts drop an equal card themselves.
        sizeChart_->setCard(*view.sizes);
        ageChart_->setCard(*view.ages);
    }
    if (!applied_ || view.trend != shown_.trend) setTrend(view.trend);
    // The grid is laid out again only for the first view and when the analysis cards come or go;
    // new figures alone leave it untouched.
    if (!applied_ || hadScan != hasScan) relayout(view.trend.wide);
    // Cards and rows made as results came in would otherwise come last: Tab reads the grid in order.
    FocusOrder::chain(cards());
    applied_ = true;
    // Comes last because the comparisons above need the old view, and it moves from view, which
    // must not be read afterwards.
    shown_ = std::move(view);
}

// Makes the four cards and their charts but doesn't place or show them; refresh() fills them and
// relayout() puts them into the grid. Calling it twice would leave the first set behind as
// children of the content, so the caller tests kindsCard_ first.
void OverviewTab::buildAnalysisCards() {
    QWidget* content = widget();
    fileCount_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary);
    kindsCard_ = new Card(QStringLiteral("Space by kind"), std::string("chart.bar.xaxis"), fileCount_, false, content);
    kindsChart_ = new KindsChart(kindsCard_);
    kindsCard_->addContent(kindsChart_);

    explore_ = new Button(qs(P::kExplore), Button::Role::secondary);
    explore_->setControlSize(Button::Size::small);
    connect(explore_, &Button::clicked, this, [this] { context_.go(StorageTab::explorer, std::nullopt); });
    foldersCard_ = new Card(QStringLiteral("Biggest folders in your home"), std::string("chart.pie"), explore_, false, content);
    auto* foldersRow = new QWidget(foldersCard_);
    auto* foldersLayout = row(foldersRow, 18);
    donut_ = new DonutChart(foldersRow);
    foldersLayout->addWidget(donut_, 0, Qt::AlignVCenter);
    sliceList_ = new QWidget(foldersRow);
    column(sliceList_, 6);
    foldersLayout->addWidget(sliceList_, 1, Qt::AlignVCenter);
    foldersCard_->addContent(foldersRow);

    // Shared by the two bucket cards. The chart is taken as a reference to the member pointer, so
    // the call sets sizeChart_ or ageChart_ besides returning the card.
    auto bucket = [content](const P::BucketCard& shape, BucketChart*& chart) {
        auto* card = new Card(qs(shape.title), shape.symbol, nullptr, false, content);
        chart = new BucketChart(card);
        card->addContent(chart);
        auto* note = new Label(qs(shape.note), Theme::font(TextStyle::caption), Foreground::secondary, card);
        note->setWordWrap(true);
        card->addContent(note);
        return card;
    };
    // An empty scan is enough here: only the title, symbol and note are taken from these cards.
    // The bars follow when refresh() passes the real ones.
    sizeCard_ = bucket(P::sizeBuckets(ScanResult{}), sizeChart_);
    ageCard_ = bucket(P::ageBuckets(ScanResult{}), ageChart_);
}

void OverviewTab::dropAnalysisCards() {
    // Must only run while the cards exist, as each pointer is used without a test. A card leaves
    // the grid before it is deleted, so the layout has no item for it and its place closes up at
    // once.
    for (Card* card : {kindsCard_, foldersCard_, sizeCard_, ageCard_}) {
        grid_->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    // Set to null because refresh() and relayout() read these pointers to tell whether the cards
    // exist. The charts, the slice list and the buttons lie inside the cards and go with them, so
    // only their pointers need clearing.
    kindsCard_ = foldersCard_ = sizeCard_ = ageCard_ = nullptr;
    kindsChart_ = nullptr;
    donut_ = nullptr;
    sizeChart_ = ageChart_ = nullptr;
    fileCount_ = nullptr;
    explore_ = nullptr;
    sliceList_ = nullptr;
    slices_.clear();
}

// The grid in its order; the trend takes a full row only without an analysis.
void OverviewTab::relayout(bool wideTrend) {
    while (grid_->count() > 0) delete grid_->takeAt(0);
    // Deleting the layout items above left the widgets alone: the cards still belong to the
    // content widget and are simply placed again.
    grid_->addWidget(hero_, CardSpan::full);
    grid_->addWidget(suggestions_, CardSpan::full);
    for (Card* card : {kindsCard_, foldersCard_, sizeCard_, ageCard_})
        if (card) {
            grid_->addWidget(card, CardSpan::half);
            // A widget made after its parent is already on show stays hidden until it is asked to
            // show, which is the case for cards built during a refresh.
            card->show();
        }
    // With four half cards before it, a half-width trend starts a row of its own.
    grid_->addWidget(trendCard_, wideTrend ? CardSpan::full : CardSpan::half);
}

// Lists the cards in grid order for the Tab chain. relayout() adds only widgets to the grid; a
// spacer or nested layout would put a null into the list.
std::vector<QWidget*> OverviewTab::cards() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < grid_->count(); ++i) out.push_back(grid_->itemAt(i)->widget());
    return out;
}

void OverviewTab::setSlices(const P::FoldersCard& card) {
    QLayout* list = sliceList_->layout();
    // Clears the old rows as the suggestions card does: hidden now, deleted once control is back
    // in the event loop, in case a click on one of them led here.
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    slices_.clear();
    for (const P::Slice& slice : card.slices) {
        auto* button = new SliceRow(slice, sliceList_);
        // The rows stand close together: the ring goes round one in the card's own room.
        ringFocus(button, {.shape = GlassShape::rounded(5), .outset = {4, 2, 4, 2}, .host = foldersCard_});
        if (slice.path) {
            // The lambda keeps its own copy, as the slice belongs to the card passed in and may be
            // gone by the time of the click.
            const std::string path = *slice.path;
            connect(button->click, &Clickable::clicked, this, [this, path] { context_.explore(path); });
        }
        list->addWidget(button);
        slices_.push_back(button);
    }
}

void OverviewTab::setTrend(const P::Trend& trend) {
    // Exactly one of the note and the box is shown. Without a trend the chart keeps its old
    // points, which stay out of sight until a new trend replaces them.
    trendNote_->setVisible(trend.unavailable.has_value());
    trendBox_->setVisible(!trend.unavailable);
    if (trend.unavailable) return;
    std::vector<HistoryChart::Point> points;
    points.reserve(trend.points.size());
    for (const auto& [date, bytes] : trend.points) points.push_back({.date = date, .value = bytes});
    trendChart_->setYMax(trend.yMax);
    trendChart_->setPoints(std::move(points));
    trendSentence_->setTextIfChanged(qs(trend.sentence));
}

} // namespace quillmere

#include "moc_OverviewTab.cpp"
