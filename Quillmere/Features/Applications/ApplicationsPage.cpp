/*
 * Builds a page whose controls write into one query and whose refresh() turns the model's snapshot
 * into table rows through that query. A click on a row changes only the selected key in the
 * navigation, and the signal that follows refreshes the page. Both the highlight and the detail
 * are then derived from that key, so the selection has a single owner. While the page itself
 * changes the table, syncing_ is set to keep the selection handler quiet.
 */
#include "Features/Applications/ApplicationsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Lists/ListHeader.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/Toggle.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

namespace P = ApplicationsPresenter;

namespace {
// Used both for the table's rows and for its total height in fitTable(); the two must agree, as
// the table has no scroll bars to reach a clipped row.
constexpr int kRowHeight = 32;
}

ApplicationsPage::ApplicationsPage(AppModel& model, QWidget* parent, AppDetail::Actions actions)
    : PageScaffold(&model, samplingKeys(Page::applications), pageHeader(Page::applications),
                   {.subtitle = qs(P::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      actions_(std::move(actions)) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // `before` reads collator_ through `this`, so the rules may be used only while the page lives.
    // Its "less than zero" is a strict order, which the stable sort by name requires.
    rules_ = {.contains = [](const std::string& text, const std::string& part) {
                  return qs(text).contains(qs(part), Qt::CaseInsensitive);
              },
              .before = [this](const std::string& a, const std::string& b) {
                  return collator_.compare(qs(a), qs(b)) < 0;
              }};

    auto* accessory = new QWidget(this);
    auto* bar = new QHBoxLayout(accessory);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    system_ = new Toggle(accessory);
    system_->setAccessibleName(qs(P::kIncludeSystem));
    auto* systemLabel = new Label(qs(P::kIncludeSystem), Theme::font(TextStyle::callout), Foreground::secondary, accessory);
    bar->addWidget(system_, 0, Qt::AlignVCenter);
    bar->addWidget(systemLabel, 0, Qt::AlignVCenter);
    bar->addSpacing(8);
    // "Sort" and its picker share 140 px.
    auto* sortLabel = new Label(qs(P::kSortLabel), Theme::font(TextStyle::callout), Foreground::secondary, accessory);
    std::vector<QString> sorts;
    for (const auto& option : P::kSorts) sorts.push_back(qs(option.label));
    sort_ = new MenuPicker(sorts, accessory);
    sort_->setControlSize(Button::Size::small);
    sort_->setAccessibleName(qs(P::kSortLabel));
    // The picker gets what the label and the 6 px gap leave: beside a 30 px label it is 104 px
    // wide.
    sort_->setFixedWidth(140 - sortLabel->sizeHint().width() - 6);
    auto* sortBox = new QHBoxLayout();
    sortBox->setSpacing(6);
    sortBox->addWidget(sortLabel, 0, Qt::AlignVCenter);
    sortBox->addWidget(sort_, 0, Qt::AlignVCenter);
    bar->addLayout(sortBox);
    bar->addSpacing(8);
    filter_ = new SearchField(qs(P::kFilterPlaceholder), accessory);
    // 160 px, giving way first when the window is narrow.
    filter_->setMinimumWidth(110);
    filter_->setMaximumWidth(160);
    bar->addWidget(filter_, 1, Qt::AlignVCenter);
    setAccessory(accessory);

    connect(system_, &Toggle::toggled, this, [this](bool on) {
        query_.includeSystem = on;
        requestRefresh();
    });
    connect(sort_, &MenuPicker::chosen, this, [this](int index) {
        // The picker was filled from kSorts in order, so its index finds the key. at() throws for
        // an index outside the array, a negative one included, since the cast makes that huge.
        query_.sort = std::string(P::kSorts.at(static_cast<size_t>(index)).key);
        requestRefresh();
    });
    connect(filter_, &SearchField::textChanged, this, [this](const QString& text) {
        query_.search = ss(text);
        requestRefresh();
    });

    // The detail's place above the list; empty (and taking no room) while none is shown.
    detailSlot_ = new QWidget(this);
    auto* slot = new QVBoxLayout(detailSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    detailSlot_->hide();
    addCard(detailSlot_, CardSpan::full);

    auto* list = new Card(std::nullopt, std::nullopt, nullptr, true, this);
    rows_ = new KeyedRowsModel<ApplicationTableRow>(this);
    table_ = new ListTable(list);
    table_->setObjectName(QStringLiteral("applications"));
    table_->setAccessibleName(qs(title(Page::applications)));
    table_->setSourceModel(rows_);
    table_->setRowHeight(kRowHeight);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The picker orders the rows; the header only names the columns.
    for (int c = 0; c < P::columnCount; ++c) table_->setSortable(c, false);
    // The rows answer the sort roles with their rank, even in this column, so ascending here means
    // the presenter's order and not the alphabet.
    table_->sortByColumn(P::application, Qt::AscendingOrder);
    QHeaderView* header = table_->horizontalHeader();
    // The name column takes the spare width instead of the last one; the five figure columns stay
    // at 78 px each, 390 px together.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(P::application, QHeaderView::Stretch);
    for (int c = P::cpu; c < P::columnCount; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, P::kFigureWidth);
    }
    list->addContent(table_);
    addCard(list);

    connect(table_, &ListTable::rowActivated, this, [this](const std::string& key) {
        // Only the navigation is told. Its change signal leads to refresh(), which moves the
        // highlight and opens, changes or closes the detail.
        model_.navigation().setSelectedAppKey(P::clicked(model_.navigation().selectedAppKey(), key));
    });
    // The highlight is the model's selection, whatever the table did on a press.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Without the guard, replacing the rows or moving the highlight from code would call back
        // into showSelection() halfway through.
        if (!syncing_) showSelection();
    });

    // An application that quits, or a detail closed, leaves the keyboard in the list below.
    FocusHandOff::keepOnHide(detailSlot_, {table_, filter_});
    refreshOn(&model_, &AppModel::snapshotApplied);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
    refreshOn(&model_.navigation(), &Navigation::selectedAppKeyChanged);
    // With no rows yet, this makes the table just its header's height plus 2 px until the first
    // refresh.
    fitTable();
}

void ApplicationsPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const SystemSnapshot& snapshot = model_.snapshot();
    std::vector<ApplicationTableRow> rows;
    // P::apps() returns pointers into the snapshot, and P::rows() copies what it needs from them
    // at once, so the table keeps no reference to the snapshot.
    for (auto& row : P::rows(P::apps(snapshot.applications, query_, rules_))) rows.push_back({std::move(row)});
    syncing_ = true;
    rows_->setRows(std::move(rows));
    syncing_ = false;
    // The height counts the rows and the highlight looks for one of them, so both have to follow
    // setRows().
    fitTable();
    showSelection();

    // The detail shows whenever the selected application is in the snapshot, listed or not.
    const ApplicationSnapshot* app = model_.app(model_.navigation().selectedAppKey());
    // Reached when nothing is selected and also when the selected application has left the
    // snapshot. The navigation's key is left as it is.
    if (!app) {
        if (detail_) {
            detailSlot_->layout()->removeWidget(detail_);
            // Deletion waits for the event loop, so a handler of the detail that led here can
            // still finish. The pointer is cleared right away, so the next refresh makes a new
            // detail instead of using this one.
            detail_->deleteLater(); // its range and rows go with it
            detail_ = nullptr;
            detailSlot_->hide();
        }
        return;
    }
    if (!detail_) {
        detail_ = new AppDetail(model_, *app, actions_, detailSlot_);
        detailSlot_->layout()->addWidget(detail_);
        detailSlot_->show();
        // Made after the list it stands above: Tab still reaches it first.
        FocusOrder::chain({scrollArea(), detail_, table_});
    } else {
        // The same widget takes a newer snapshot of its application or a different application, so
        // it is not rebuilt with each sample.
        detail_->setApp(*app);
    }
}

void ApplicationsPage::showSelection() {
    const auto& key = model_.navigation().selectedAppKey();
    if (table_->selectedKey() == key) return;
    syncing_ = true;
    // A selected application may be filtered out or beyond the row limit. The highlight is then
    // cleared, while the model's selection and the detail stay.
    if (!key || !table_->selectKey(*key)) table_->clearSelection();
    syncing_ = false;
}

// The list is as tall as its rows: the page scrolls, not the table.
void ApplicationsPage::fitTable() {
    // With a 24 px header and ten rows this is 24 + 320 + 2 = 346 px.
    const int height = table_->horizontalHeader()->sizeHint().height() + rows_->rowCount() * kRowHeight + 2;
    // The minimum is compared too, because a table that merely happens to have this height is not
    // yet fixed to it. When both match, no new layout is set off.
    if (table_->height() != height || table_->minimumHeight() != height) table_->setFixedHeight(height);
}

} // namespace quillmere

#include "moc_ApplicationsPage.cpp"
