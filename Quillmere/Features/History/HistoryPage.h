#pragma once

#include <memory>
#include <vector>

#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/History/HistoryExport.h"
#include "Features/History/HistoryPresenter.h"
#include "Features/History/HistoryState.h"

class QMenu;

namespace quillmere {

class AppModel;
class AppShareRow;
class Confirmer;
class Button;
class Card;
class EmptyState;
class HistoryChartCard;
class Label;
class SegmentedControl;

// What the history database holds for a chosen range: charts of the machine's figures, the
// applications that used the most processor time, and how far back the history goes. It loads
// when it first shows and when the range changes, never on a tick; the exports write what it
// has loaded.
class HistoryPage : public PageScaffold {
    Q_OBJECT
public:
    explicit HistoryPage(AppModel& model, QWidget* parent = nullptr);

    // Shows `range` and loads it; the charts of the previous range stay until the new ones come.
    void selectRange(HistoryRange range);
    void exportCSV();
    void exportImage(bool png);
    // Tests answer the save panel themselves.
    void setSavePanel(HistoryExport::SavePanel panel) { savePanel_ = std::move(panel); }
    void setConfirmer(std::shared_ptr<Confirmer> confirmer) { confirmer_ = std::move(confirmer); }

    const HistoryState& state() const { return state_; }
    const HistoryPresenter::View& view() const { return shown_; }
    SegmentedControl* rangePicker() const { return picker_; }
    QMenu* exportMenu() const { return menu_; }
    EmptyState* emptyState() const { return empty_; }
    // Why the history can't be read or written, while it can't.
    EmptyState* problemState() const { return problem_; }
    // The chart cards in order, shown or not.
    const std::vector<HistoryChartCard*>& chartCards() const { return charts_; }
    Card* appsCard() const { return apps_; }
    const std::vector<AppShareRow*>& appRows() const { return appRows_.widgets(); }
    EmptyState* noApps() const { return noApps_; }

    // The first stored row's date as the subtitle writes it: abbreviated date, short time.
    static std::string subtitleDate(Date date);

protected:
    void refresh() override;

private:
    void load(uint64_t asked);
    void apply();
    void failed(const QString& path, const QString& reason);

    AppModel& model_;
    HistoryState state_;
    HistoryPresenter::View shown_;
    bool loaded_ = false;
    HistoryExport::SavePanel savePanel_;
    std::shared_ptr<Confirmer> confirmer_;
    SegmentedControl* picker_ = nullptr;
    Button* export_ = nullptr;
    QMenu* menu_ = nullptr;
    EmptyState* problem_ = nullptr;
    EmptyState* empty_ = nullptr;
    std::vector<HistoryChartCard*> charts_; // by ChartKind
    Card* apps_ = nullptr;
    QWidget* appColumn_ = nullptr;
    EmptyState* noApps_ = nullptr;
    KeyedWidgets<HistoryPresenter::AppLine, AppShareRow> appRows_;
};

} // namespace quillmere
