#pragma once

#include <cstdint>
#include <optional>

#include <QDBusConnection>

#include "DesignSystem/Lists/KeyedRowsModel.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Processes/ProcessTableRow.h"
#include "Features/Processes/ProcessesPresenter.h"

namespace quillmere {

class AppModel;
class Button;
class Confirmer;
class Label;
class ListTable;
class SearchField;
class UnavailableNote;

// What the processes page acts through; each left empty is the application's own.
struct ProcessesPageActions {
    Confirmer* confirmer = nullptr;     // asks before a signal: the dialog
    std::optional<QDBusConnection> bus; // where the file manager is asked to reveal: the session bus
};

// Every process of the snapshot in one sortable table with a filter and one selection, and the
// actions on the selected process below it. Rows are kept by pid, so the selection, the order and
// the scroll position survive each tick.
class ProcessesPage : public PageScaffold {
    Q_OBJECT
public:
    using Actions = ProcessesPageActions;

    explicit ProcessesPage(AppModel& model, QWidget* parent = nullptr, Actions actions = {});

    SearchField* filterField() const { return filter_; }
    ListTable* table() const { return table_; }
    // The selected pid; it stays while its process is hidden or gone, and shows again with it.
    std::optional<int32_t> selectedPid() const { return selected_; }
    Label* selectionText() const { return selectionText_; }
    UnavailableNote* hint() const { return hint_; }
    Button* revealButton() const { return reveal_; }
    Button* quitButton() const { return quit_; }
    Button* forceQuitButton() const { return forceQuit_; }

protected:
    void refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelection();
    void act(bool force);
    void fitTable();

    AppModel& model_;
    Confirmer& confirmer_;
    std::optional<QDBusConnection> bus_;
    ProcessesPresenter::Contains contains_;
    std::string search_;
    std::optional<int32_t> selected_;
    std::optional<ProcessesPresenter::Selection> shown_;

    SearchField* filter_ = nullptr;
    KeyedRowsModel<ProcessTableRow>* rows_ = nullptr;
    QWidget* block_ = nullptr; // the table's card and the row below it
    ListTable* table_ = nullptr;
    QWidget* actions_ = nullptr;
    Label* selectionText_ = nullptr;
    Button* reveal_ = nullptr;
    Button* quit_ = nullptr;
    Button* forceQuit_ = nullptr;
    UnavailableNote* hint_ = nullptr;
    bool updating_ = false;
};

} // namespace quillmere
