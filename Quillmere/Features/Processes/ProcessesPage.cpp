#include "Features/Processes/ProcessesPage.h"

#include <algorithm>
#include <charconv>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/FileManager.h"
#include "App/ProcessActions.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

namespace P = ProcessesPresenter;

namespace {

constexpr int kTableMinimum = 420;
constexpr int kActionRowHeight = 30;

std::optional<int32_t> pidOf(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    int32_t pid = 0;
    const auto [end, error] = std::from_chars(key->data(), key->data() + key->size(), pid);
    if (error != std::errc() || end != key->data() + key->size()) return std::nullopt;
    return pid;
}

Button* actionButton(std::string_view title, Button::Role role, QWidget* parent) {
    auto* button = new Button(qs(title), role, parent);
    button->setControlSize(Button::Size::small);
    return button;
}

} // namespace

// The page scrolls around a table at least 420 px high, which takes whatever height a taller
// window leaves.
ProcessesPage::ProcessesPage(AppModel& model, QWidget* parent, Actions actions)
    : PageScaffold(&model, samplingKeys(Page::processes), pageHeader(Page::processes),
                   {.subtitle = qs(P::subtitle(model.snapshot())), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      confirmer_(actions.confirmer ? *actions.confirmer : ProcessActions::defaultConfirmer()),
      bus_(std::move(actions.bus)),
      contains_([](const std::string& text, const std::string& part) {
          return qs(text).contains(qs(part), Qt::CaseInsensitive);
      }) {
    filter_ = new SearchField(qs(P::kFilterPlaceholder), this);
    filter_->setFixedWidth(220);
    setAccessory(filter_);
    connect(filter_, &SearchField::textChanged, this, [this](const QString& text) {
        search_ = ss(text);
        requestRefresh();
    });

    auto* content = block_ = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* card = new Card(std::nullopt, std::nullopt, nullptr, true, content);
    card->setContentFillsHeight();
    rows_ = new KeyedRowsModel<ProcessTableRow>(this);
    table_ = new ListTable(card);
    table_->setObjectName(QStringLiteral("processes"));
    table_->setAccessibleName(qs(title(Page::processes)));
    table_->setSourceModel(rows_);
    table_->setFixedHeight(kTableMinimum);
    table_->setSortable(P::app, false);
    QHeaderView* header = table_->horizontalHeader();
    header->setStretchLastSection(false);
    for (int c = 0; c < P::columnCount; ++c) {
        const bool flexible = c == P::name || c == P::app;
        header->setSectionResizeMode(c, flexible ? QHeaderView::Stretch : QHeaderView::Fixed);
        header->resizeSection(c, P::width(c));
    }
    table_->sortByColumn(P::memory, Qt::DescendingOrder);
    card->addContent(table_, 1);
    column->addWidget(card, 1);

    auto* below = new QWidget(content);
    below->setFixedHeight(kActionRowHeight);
    auto* line = new QHBoxLayout(below);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(8);
    actions_ = new QWidget(below);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    selectionText_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, actions_);
    selectionText_->setSingleLine(true);
    reveal_ = actionButton(P::kReveal, Button::Role::secondary, actions_);
    quit_ = actionButton(P::kQuit, Button::Role::secondary, actions_);
    forceQuit_ = actionButton(P::kForceQuit, Button::Role::destructive, actions_);
    row->addWidget(selectionText_, 1, Qt::AlignVCenter);
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
    row->addWidget(quit_, 0, Qt::AlignVCenter);
    row->addWidget(forceQuit_, 0, Qt::AlignVCenter);
    hint_ = new UnavailableNote(qs(P::kHint), below);
    line->addWidget(actions_, 1);
    line->addWidget(hint_, 1, Qt::AlignVCenter);
    column->addWidget(below);
    addCard(content, CardSpan::full);
    scrollArea()->viewport()->installEventFilter(this);

    // A process that quits takes its row and the actions with it: the keyboard goes on in the
    // table, on the row that took its place, or in the filter when no row is left.
    FocusHandOff::keepOnHide(actions_, {table_, filter_});

    connect(reveal_, &Button::clicked, this, [this] {
        if (shown_ && shown_->path) FileManager::reveal(qdata(*shown_->path), bus_.value_or(QDBusConnection::sessionBus()));
    });
    connect(quit_, &Button::clicked, this, [this] { act(false); });
    connect(forceQuit_, &Button::clicked, this, [this] { act(true); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (updating_) return; // rows hidden or re-sorted by a tick are no choice of the user's
        selected_ = pidOf(table_->selectedKey());
        showSelection();
    });

    refreshOn(&model_, &AppModel::snapshotApplied);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
    showSelection();
}

bool ProcessesPage::eventFilter(QObject* watched, QEvent* event) {
    // After the layout has placed everything at the new size.
    if (event->type() == QEvent::Resize && watched == scrollArea()->viewport())
        QMetaObject::invokeMethod(this, &ProcessesPage::fitTable, Qt::QueuedConnection);
    return PageScaffold::eventFilter(watched, event);
}

void ProcessesPage::fitTable() {
    // What stands above the table (header lines, the card's top) and below it (the card's foot,
    // the selection row, the page's margin) keeps its height; the table takes the rest.
    QWidget* body = scrollArea()->widget();
    const int top = table_->mapTo(body, QPoint()).y();
    const int bottom = block_->mapTo(body, QPoint(0, block_->height())).y() - (top + table_->height()) +
                       body->layout()->contentsMargins().bottom();
    const int height = std::max(kTableMinimum, scrollArea()->viewport()->height() - top - bottom);
    if (height != table_->height()) table_->setFixedHeight(height);
}

void ProcessesPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const SystemSnapshot& snapshot = model_.snapshot();
    const QString subtitle = qs(P::subtitle(snapshot));
    if (!subtitleLabel() || subtitleLabel()->text() != subtitle) setSubtitle(subtitle);

    std::vector<ProcessTableRow> rows;
    for (auto& row : P::rows(snapshot, search_, contains_, [this](const std::string& key) { return model_.appName(key); }))
        rows.push_back({std::move(row)});
    updating_ = true;
    rows_->setRows(std::move(rows));
    // A selection the filter hid comes back with its row.
    if (selected_ && pidOf(table_->selectedKey()) != selected_ && !table_->selectKey(std::to_string(*selected_)))
        table_->clearSelection();
    updating_ = false;
    showSelection();
}

void ProcessesPage::showSelection() {
    auto selection = P::selection(model_.snapshot(), search_, selected_, contains_);
    if (selection == shown_ && !actions_->isHidden() == selection.has_value()) return;
    shown_ = std::move(selection);
    actions_->setVisible(shown_.has_value());
    hint_->setVisible(!shown_.has_value());
    if (!shown_) return;
    selectionText_->setTextIfChanged(qs(shown_->text));
    reveal_->setEnabled(shown_->canReveal);
    quit_->setEnabled(shown_->canQuit);
    forceQuit_->setEnabled(shown_->canQuit);
}

void ProcessesPage::act(bool force) {
    if (!shown_) return;
    for (const ProcessSnapshot& p : model_.snapshot().processes)
        if (p.pid == shown_->pid) {
            // A copy: a tick delivered while the confirmation is open replaces the snapshot.
            const ProcessSnapshot process = p;
            // The outcome is not ours to show: the row goes when a later snapshot no longer lists it.
            ProcessActions::terminate(process, force, std::nullopt, confirmer_);
            return;
        }
}

} // namespace quillmere

#include "moc_ProcessesPage.cpp"
