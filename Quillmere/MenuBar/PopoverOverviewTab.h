#pragma once

#include <vector>

#include <QWidget>

#include "MenuBar/PopoverOverviewPresenter.h"
#include "DesignSystem/Surface.h"
#include "MenuBar/StatusBarController.h"

class QLabel;
class QVBoxLayout;

namespace quillmere {

class AppModel;
class Label;
class PressureBadge;
class Sparkline;
class UsageBar;

// One metric of the overview tab: symbol, title and value over a bar, and a sparkline.
class PopoverMetricRow final : public GlassPanel {
    Q_OBJECT
public:
    explicit PopoverMetricRow(const PopoverOverviewPresenter::MetricRow& row, QWidget* parent = nullptr);
    void setRow(const PopoverOverviewPresenter::MetricRow& row);
    const PopoverOverviewPresenter::MetricRow& row() const { return row_; }

signals:
    void clicked();

private:
    void paintSymbol();

    PopoverOverviewPresenter::MetricRow row_;
    QLabel* symbol_ = nullptr;
    Label* title_ = nullptr;
    Label* value_ = nullptr;
    UsageBar* bar_ = nullptr;
    Sparkline* sparkline_ = nullptr;
};

// The popover's first tab: the metric rows, the memory-pressure line and up to three insights.
class PopoverOverviewTab final : public QWidget {
    Q_OBJECT
public:
    PopoverOverviewTab(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent = nullptr);

    void refresh();
    // Colours follow the scheme: everything is laid out again.
    void restyle();
    const PopoverOverviewPresenter::View& shown() const { return shown_; }
    const std::vector<PopoverMetricRow*>& rows() const { return rows_; }

private:
    void build(const PopoverOverviewPresenter::View& view);
    void fill(const PopoverOverviewPresenter::View& view);
    void rebuildInsights(const std::vector<PopoverOverviewPresenter::InsightCard>& insights);

    AppModel& model_;
    StatusBarController::ShowWindow showWindow_;
    PopoverOverviewPresenter::View shown_;
    bool built_ = false;
    QVBoxLayout* layout_ = nullptr;
    std::vector<PopoverMetricRow*> rows_;
    PressureBadge* pressure_ = nullptr;
    Label* swap_ = nullptr;
    QWidget* insights_ = nullptr; // the heading and cards, laid out again when they change
    QVBoxLayout* insightsLayout_ = nullptr;
};

} // namespace quillmere
