#pragma once

#include <QCollator>

#include "DesignSystem/Lists/KeyedRowsModel.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Applications/AppDetail.h"
#include "Features/Applications/ApplicationTableRow.h"
#include "Features/Applications/ApplicationsPresenter.h"

namespace quillmere {

class AppModel;
class Card;
class ListTable;
class MenuPicker;
class SearchField;
class Toggle;

// Every application of the snapshot with its summed usage, filtered, sorted by the picker, with
// the selected application's detail above the list. The selection is the model's, so a detail
// opened from another page shows here.
class ApplicationsPage : public PageScaffold {
    Q_OBJECT
public:
    // `actions`: what the detail acts through (default: the application's own).
    explicit ApplicationsPage(AppModel& model, QWidget* parent = nullptr, AppDetail::Actions actions = {});

    Toggle* systemToggle() const { return system_; }
    MenuPicker* sortPicker() const { return sort_; }
    SearchField* filterField() const { return filter_; }
    ListTable* table() const { return table_; }
    // The detail while an application of the snapshot is selected.
    AppDetail* detail() const { return detail_; }
    const ApplicationsPresenter::Query& query() const { return query_; }

protected:
    void refresh() override;

private:
    void showSelection();
    void fitTable();

    AppModel& model_;
    AppDetail::Actions actions_;
    QCollator collator_;
    ApplicationsPresenter::TextRules rules_;
    ApplicationsPresenter::Query query_;

    Toggle* system_ = nullptr;
    MenuPicker* sort_ = nullptr;
    SearchField* filter_ = nullptr;
    QWidget* detailSlot_ = nullptr;
    AppDetail* detail_ = nullptr;
    KeyedRowsModel<ApplicationTableRow>* rows_ = nullptr;
    ListTable* table_ = nullptr;
    bool syncing_ = false;
};

} // namespace quillmere
