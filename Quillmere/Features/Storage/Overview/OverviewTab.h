#pragma once

#include <vector>

#include <QScrollArea>

#include "Features/Storage/Overview/StorageOverviewPresenter.h"
#include "Features/Storage/StorageTabs.h"

class QVBoxLayout;

namespace quillmere {

class BigFigure;
class BucketChart;
class Button;
class CapacityBar;
class Card;
class CardGridLayout;
class DonutChart;
class HistoryChart;
class KindsChart;
class Label;
class Legend;
class Spinner;
class UnavailableNote;

// The capacity hero: free space, used share, the capacity bar and its legend, then the analysis
// prompt or the unreadable-folders note.
class StorageHeroCard : public QWidget {
    Q_OBJECT
public:
    explicit StorageHeroCard(QWidget* parent = nullptr);
    void setHero(const StorageOverviewPresenter::Hero& hero);

    Card* card() const { return card_; }
    BigFigure* figure() const { return figure_; }
    Label* usedLabel() const { return used_; }
    Label* purgeableLabel() const { return purgeable_; }
    CapacityBar* bar() const { return bar_; }
    Legend* legend() const { return legend_; }
    UnavailableNote* note() const { return note_; }
    QWidget* prompt() const { return prompt_; }
    Button* analyzeButton() const { return analyze_; }
    Spinner* spinner() const { return spinner_; }

signals:
    void analyzeChosen();

private:
    StorageOverviewPresenter::Hero hero_;
    bool applied_ = false;
    Card* card_ = nullptr;
    QWidget* body_ = nullptr;
    BigFigure* figure_ = nullptr;
    Label* used_ = nullptr;
    Label* purgeable_ = nullptr;
    CapacityBar* bar_ = nullptr;
    Legend* legend_ = nullptr;
    QWidget* prompt_ = nullptr;
    Button* analyze_ = nullptr;
    Spinner* spinner_ = nullptr;
    UnavailableNote* note_ = nullptr; // capacity unavailable, or folders unreadable
};

// "Ways to free up space": one row per suggestion with its "Review" button, or a placeholder line.
class SuggestionsCard : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionsCard(QWidget* parent = nullptr);
    void setSuggestions(const StorageOverviewPresenter::Suggestions& suggestions);

    Card* card() const { return card_; }
    Label* headerTotal() const { return total_; }
    const std::vector<Button*>& reviewButtons() const { return review_; }
    QWidget* placeholder() const { return placeholder_; }
    Spinner* spinner() const { return spinner_; }

signals:
    void reviewChosen(StorageOverviewPresenter::Action action);

private:
    void rebuild();

    StorageOverviewPresenter::Suggestions shown_;
    bool applied_ = false;
    Card* card_ = nullptr;
    Label* total_ = nullptr;
    QWidget* rows_ = nullptr;
    QWidget* placeholder_ = nullptr;
    Spinner* spinner_ = nullptr;
    std::vector<Button*> review_;
};

// The overview tab: a scrolling grid of the hero, the suggestions, the four analysis cards (with
// an analysis only) and the used-space trend, all redrawn from the store whenever it changes.
class OverviewTab : public QScrollArea {
    Q_OBJECT
public:
    OverviewTab(const StorageTabContext& context, QWidget* parent = nullptr);

    const StorageOverviewPresenter::View& view() const { return shown_; }
    StorageHeroCard* hero() const { return hero_; }
    SuggestionsCard* suggestions() const { return suggestions_; }
    CardGridLayout* grid() const { return grid_; }
    // The cards in grid order, as laid out now.
    std::vector<QWidget*> cards() const;
    KindsChart* kindsChart() const { return kindsChart_; }
    DonutChart* donut() const { return donut_; }
    const std::vector<QWidget*>& sliceButtons() const { return slices_; }
    Button* exploreButton() const { return explore_; }
    BucketChart* sizeChart() const { return sizeChart_; }
    BucketChart* ageChart() const { return ageChart_; }
    Card* trendCard() const { return trendCard_; }
    HistoryChart* trendChart() const { return trendChart_; }
    Label* trendSentence() const { return trendSentence_; }
    UnavailableNote* trendNote() const { return trendNote_; }

    // Reads the store; repaints only the cards whose part of the view changed.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    StorageOverviewPresenter::Inputs inputs() const;
    void buildAnalysisCards();
    void dropAnalysisCards();
    void relayout(bool wideTrend);
    void setSlices(const StorageOverviewPresenter::FoldersCard& card);
    void setTrend(const StorageOverviewPresenter::Trend& trend);

    StorageTabContext context_;
    StorageOverviewPresenter::View shown_;
    bool applied_ = false;
    bool stale_ = true;
    CardGridLayout* grid_ = nullptr;
    StorageHeroCard* hero_ = nullptr;
    SuggestionsCard* suggestions_ = nullptr;
    Card* kindsCard_ = nullptr;
    Label* fileCount_ = nullptr;
    KindsChart* kindsChart_ = nullptr;
    Card* foldersCard_ = nullptr;
    DonutChart* donut_ = nullptr;
    QWidget* sliceList_ = nullptr;
    std::vector<QWidget*> slices_;
    Button* explore_ = nullptr;
    Card* sizeCard_ = nullptr;
    BucketChart* sizeChart_ = nullptr;
    Card* ageCard_ = nullptr;
    BucketChart* ageChart_ = nullptr;
    Card* trendCard_ = nullptr;
    QWidget* trendBox_ = nullptr; // the chart and its sentence
    HistoryChart* trendChart_ = nullptr;
    Label* trendSentence_ = nullptr;
    UnavailableNote* trendNote_ = nullptr;
};

} // namespace quillmere
