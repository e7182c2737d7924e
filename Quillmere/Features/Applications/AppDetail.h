#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>

#include "DesignSystem/Card.h"
#include "DesignSystem/KeyedWidgets.h"
#include "Features/Applications/AppDetailPresenter.h"

class QVBoxLayout;

namespace quillmere {

class AppModel;
class Button;
class Confirmer;
class HistoryChart;
class Label;
class SegmentedControl;
class StatGrid;
class UnavailableNote;

// Asks the history for `key`'s rows since `since` and answers `done` on the main thread, only
// while `receiver` exists. By default the history store, on the model's worker.
using AppHistoryLoader = std::function<void(QObject* receiver, const std::string& key, Date since,
                                            std::function<void(std::vector<AppRow>)> done)>;

// What the detail acts through; each left empty is the application's own.
struct AppDetailActions {
    Confirmer* confirmer = nullptr;     // asks before quitting: the dialog
    AppHistoryLoader loader;            // the history store
    std::optional<QDBusConnection> bus; // where the file manager is asked to reveal: the session bus
};

// The card above the applications list for the selected application: its figures, its memory and
// CPU history over a range, its largest processes, and the actions on it. The figures follow
// every snapshot; the history is read once per application and range.
class AppDetail : public Card {
    Q_OBJECT
public:
    using Loader = AppHistoryLoader;
    using Actions = AppDetailActions;

    AppDetail(AppModel& model, const ApplicationSnapshot& app, Actions actions = {}, QWidget* parent = nullptr);

    // The application as in the latest snapshot; another key reads its history (the charts shown
    // stay until it arrives).
    void setApp(const ApplicationSnapshot& app);
    const ApplicationSnapshot& app() const { return app_; }
    HistoryRange range() const { return range_; }
    // As the range picker does.
    void setRange(HistoryRange range);
    const std::vector<AppRow>& rows() const { return rows_; }
    const AppDetailPresenter::View& view() const { return view_; }

    Button* revealButton() const { return reveal_; }
    Button* showButton() const { return show_; }
    Button* quitButton() const { return quit_; }
    Button* forceQuitButton() const { return forceQuit_; }
    Button* closeButton() const { return close_; }
    SegmentedControl* rangePicker() const { return picker_; }
    HistoryChart* memoryChart() const { return memoryChart_; }
    HistoryChart* cpuChart() const { return cpuChart_; }
    // The process lines shown, in order.
    std::vector<std::vector<QString>> processLines() const;

private:
    class ProcessLine;

    void load();
    void render();
    void quitApp(bool force);

    AppModel& model_;
    Confirmer& confirmer_;
    Loader loader_;
    std::optional<QDBusConnection> bus_;
    ApplicationSnapshot app_;
    HistoryRange range_ = AppDetailPresenter::kDefaultRange;
    std::vector<AppRow> rows_;
    // Every load carries its number: only the answer to the latest one is shown, so a slow answer
    // never puts one application's or range's history under another.
    uint64_t generation_ = 0;
    AppDetailPresenter::View view_;
    bool rendered_ = false;

    Button* reveal_ = nullptr;
    Button* show_ = nullptr;
    Button* quit_ = nullptr;
    Button* forceQuit_ = nullptr;
    Button* close_ = nullptr;
    StatGrid* stats_ = nullptr;
    Label* bundle_ = nullptr;
    SegmentedControl* picker_ = nullptr;
    UnavailableNote* note_ = nullptr;
    QWidget* charts_ = nullptr;
    HistoryChart* memoryChart_ = nullptr;
    HistoryChart* cpuChart_ = nullptr;
    Label* memoryCaption_ = nullptr;
    Label* cpuCaption_ = nullptr;
    QVBoxLayout* lines_ = nullptr;
    KeyedWidgets<AppDetailPresenter::ProcessLine, ProcessLine> processes_;
};

} // namespace quillmere
