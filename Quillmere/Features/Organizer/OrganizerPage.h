#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DesignSystem/Confirmer.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Organizer/OrganizerPresenter.h"

namespace quillmere {

class AfterCard;
class AppModel;
class BeforeCard;
class Button;
class Card;
class EmptyState;
class CategoryRowsView;
class Label;
class ListTable;
class MenuPicker;
class OrganizerModel;
class OrganizerTableModel;
class StatGrid;
class UnavailableNote;

// The organizer: choose a folder, preview what would move, review before and after, confirm, see
// what happened and undo. The model lives on in AppModel; the page keeps only the table's sort
// order and the open groups of the After cards.
class OrganizerPage : public PageScaffold {
    Q_OBJECT
public:
    struct Dialogs {
        // The folder the user picked; absent when cancelled. Default: a folder dialog.
        std::function<std::optional<std::string>(const std::string& startIn)> pickFolder;
        // Default: the design system's alert.
        std::function<void(const AlertText& alert)> alert;
    };

    explicit OrganizerPage(AppModel& model, QWidget* parent = nullptr);
    OrganizerPage(AppModel& model, Dialogs dialogs, QWidget* parent = nullptr);

    // Asks for a folder, refuses one that must not be organized, else previews it.
    void chooseFolder();
    // The same with a folder already picked.
    void chooseFolder(const std::string& path);
    // The preview's organize action.
    void organize();

    const OrganizerPresenter::SortOrder& sortOrder() const { return sortOrder_; }
    void setSortOrder(OrganizerPresenter::SortOrder order);
    const std::set<std::string>& expanded() const { return expanded_; }

    Button* undoButton() const { return undo_; }
    Button* chooseButton() const { return choose_; }
    Button* organizeButton() const { return organize_; }
    Button* confirmButton() const { return confirm_; }
    Button* backButton() const { return back_; }
    Button* runUndoButton() const { return undoRun_; }
    Button* anotherFolderButton() const { return another_; }
    Button* doneButton() const { return finish_; }
    MenuPicker* groupingPicker() const { return grouping_; }
    ListTable* table() const { return table_; }
    OrganizerTableModel* tableModel() const { return tableModel_; }
    AfterCard* afterCard() const { return after_; }
    BeforeCard* beforeCard() const { return before_; }
    Label* bannerLabel() const { return bannerText_; }
    QWidget* waitingNotes() const { return waiting_; }
    // Each waiting note's text and its Forget button, in the notes' order.
    const std::vector<std::pair<Label*, Button*>>& waitingLines() const { return waitingLines_; }
    Label* summaryLine() const { return summaryLine_; }
    Label* headline() const { return headline_; }
    Label* reviewSentence() const { return sentence_; }
    Card* filesCard() const { return files_; }
    EmptyState* idleState() const { return idle_; }

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    // The line that leads a screen, where the keyboard goes on when what it is on goes.
    struct Screens {
        bool review = false, done = false, summary = false, scanning = false, idle = false;
    };
    QWidget* leadOf(Screens shown) const;
    // That of the screen shown now.
    QWidget* continuation() const;
    void showPreview(const OrganizerPresenter::Preview& view);
    void showReview(const OrganizerPresenter::Review& view);
    void showDone(const OrganizerPresenter::Done& view);
    void showWaiting(const std::vector<OrganizerPresenter::WaitingNote>& notes);
    OrganizerPresenter::Context context() const;

    AppModel& model_;
    OrganizerModel& organizer_;
    Dialogs dialogs_;
    OrganizerPresenter::SortOrder sortOrder_ = OrganizerPresenter::kInitialSort;
    std::set<std::string> expanded_;
    TextOrder::Compare order_;

    Button* undo_ = nullptr;
    Button* choose_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* bannerIcon_ = nullptr;
    Label* bannerText_ = nullptr;
    std::optional<OrganizerPresenter::Banner> shownBanner_;
    QWidget* waiting_ = nullptr;
    std::vector<std::pair<Label*, Button*>> waitingLines_;
    std::vector<OrganizerPresenter::WaitingNote> shownWaiting_;
    EmptyState* idle_ = nullptr;
    QWidget* scanningRow_ = nullptr;
    Label* scanningText_ = nullptr;

    Card* summary_ = nullptr;
    MenuPicker* grouping_ = nullptr;
    Button* organize_ = nullptr;
    Label* folderName_ = nullptr;
    Label* folderPath_ = nullptr;
    QWidget* seal_ = nullptr;
    Label* summaryLine_ = nullptr;
    StatGrid* tiles_ = nullptr;
    CategoryRowsView* previewRows_ = nullptr;
    UnavailableNote* skipped_ = nullptr;
    Card* files_ = nullptr;
    ListTable* table_ = nullptr;
    OrganizerTableModel* tableModel_ = nullptr;

    Card* review_ = nullptr;
    Button* back_ = nullptr;
    Button* confirm_ = nullptr;
    Label* sentence_ = nullptr;
    CategoryRowsView* reviewRows_ = nullptr;

    Card* done_ = nullptr;
    Button* undoRun_ = nullptr;
    Button* another_ = nullptr;
    Button* finish_ = nullptr;
    Label* headline_ = nullptr;
    StatGrid* figures_ = nullptr;
    CategoryRowsView* doneRows_ = nullptr;
    QWidget* failures_ = nullptr;
    Label* failuresTitle_ = nullptr;
    Label* failureLines_ = nullptr;

    BeforeCard* before_ = nullptr;
    AfterCard* after_ = nullptr;

    // What the user's last action waits for; once it shows, the focus goes to it.
    enum class Awaited { review, done, banner };
    std::optional<Awaited> awaited_;
    std::optional<OrganizerPresenter::Banner> heardBanner_; // as the last refresh left it
};

} // namespace quillmere
