#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QWidget>

#include "Features/Storage/Cleanup/CleanupPresenter.h"

class QScrollArea;
class QVBoxLayout;

namespace quillmere {

class BigFigure;
class Button;
class Card;
class CardGridLayout;
class SectionRow;
class SelectionBar;
class StorageModel;

// The storage page's cleanup tab: the safe total with Refresh and Select Safe Items, one card per
// cleanup group with a row per category that has something to show (the build folders row last
// in "Developer"), and the selection bar whose "Clean Up…" hands the ticked items to the model,
// which confirms first. It keeps only which rows are open; everything else is the model's. It
// follows the model only while shown.
class CleanupTab : public QWidget {
    Q_OBJECT
public:
    explicit CleanupTab(StorageModel& store, QWidget* parent = nullptr,
                        QDBusConnection bus = QDBusConnection::sessionBus());

    const std::vector<CleanupPresenter::Section>& sections() const { return sections_; }
    const CleanupPresenter::View& view() const { return view_; }
    SectionRow* row(const std::string& id) const;
    std::vector<Card*> groupCards() const { return groupCards_; }
    BigFigure* safeFigure() const { return safe_; }
    Button* refreshButton() const { return refresh_; }
    Button* selectSafeButton() const { return selectSafe_; }
    SelectionBar* selectionBar() const { return bar_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Reads the model now, whether or not the tab is shown.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestRefresh();
    void rebuildGroups();
    void wire(SectionRow* row, const std::string& id);
    const CleanupPresenter::Section* section(const std::string& id) const;

    StorageModel& store_;
    QDBusConnection bus_;
    std::set<std::string> expanded_;
    std::set<std::string> showAll_;
    std::vector<CleanupPresenter::Section> sections_;
    CleanupPresenter::View view_;
    std::vector<CleanupPresenter::Group> groups_;
    bool stale_ = true;
    bool built_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* summary_ = nullptr; // the first card
    CardGridLayout* grid_ = nullptr;
    BigFigure* safe_ = nullptr;
    Button* refresh_ = nullptr;
    Button* selectSafe_ = nullptr;
    std::vector<Card*> groupCards_;
    std::map<std::string, SectionRow*> rows_;
    SelectionBar* bar_ = nullptr;
};

} // namespace quillmere
