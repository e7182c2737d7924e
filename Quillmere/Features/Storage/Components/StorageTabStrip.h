#pragma once

#include <map>
#include <string>

#include "App/Storage/StorageTypes.h"
#include "DesignSystem/TabStrip.h"

namespace quillmere {

// The storage page's six tabs on the page-tab strip, named by StorageTab, with the page's badges
// shown as given. A click selects its tab and emits `tabChosen`, also for the tab already selected.
//
//   auto* strip = new StorageTabStrip(this);
//   connect(strip, &StorageTabStrip::tabChosen, this, &StoragePage::select);
//   strip->setBadges(badges(store));
class StorageTabStrip : public TabStrip {
    Q_OBJECT
public:
    explicit StorageTabStrip(QWidget* parent = nullptr);

    void setSelection(StorageTab tab);
    StorageTab selection() const { return selection_; }
    void setBadges(const std::map<StorageTab, std::string>& badges);
    const std::map<StorageTab, std::string>& badges() const { return badges_; }
    using TabStrip::tabButton;
    QAbstractButton* tabButton(StorageTab tab) const;

signals:
    void tabChosen(StorageTab tab);

private:
    StorageTab selection_ = StorageTab::overview;
    std::map<StorageTab, std::string> badges_;
};

} // namespace quillmere
