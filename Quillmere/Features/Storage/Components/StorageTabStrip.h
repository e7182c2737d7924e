#pragma once

#include <map>
#include <string>
#include <vector>

#include <QScrollArea>

#include "App/Storage/StorageTypes.h"

namespace quillmere {

// The storage page's row of six capsule tabs (symbol, title and an optional badge), scrolling
// sideways without bars when the window is narrow. The selected tab sits on an accent capsule.
// A click selects its tab and emits `tabChosen`, also for the tab already selected; the badges
// are the page's, shown as given.
//
//   auto* strip = new StorageTabStrip(this);
//   connect(strip, &StorageTabStrip::tabChosen, this, &StoragePage::select);
//   strip->setBadges(badges(store));
class StorageTabStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit StorageTabStrip(QWidget* parent = nullptr);

    void setSelection(StorageTab tab);
    StorageTab selection() const { return selection_; }
    void setBadges(const std::map<StorageTab, std::string>& badges);
    const std::map<StorageTab, std::string>& badges() const { return badges_; }
    // The button of a tab, for tests and keyboard focus.
    QWidget* tabButton(StorageTab tab) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tabChosen(StorageTab tab);

private:
    class Capsule;
    void refresh();

    StorageTab selection_ = StorageTab::overview;
    std::map<StorageTab, std::string> badges_;
    std::vector<Capsule*> capsules_;
};

} // namespace quillmere
