/*
 * Shows projects, stray development servers and containers as cards, and carries out their
 * buttons. A refresh turns the model's snapshot into a view and syncs it into keyed widgets, which
 * are made, updated or removed as items come and go. Clicks travel the other way: a row emits its
 * pid, the card passes it on, and the page adds the project key and looks both up in the current
 * snapshot before acting. Widgets hold only display data, so an action whose target has gone does
 * nothing. Order on screen and in the Tab chain is restored whenever project cards are made anew.
 */
#include "Features/Projects/ProjectsPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/FileManager.h"
#include "App/ProcessActions.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"
#include "Features/Shared/ProcessLookup.h"
#include "Features/Shared/TwoLineText.h"
#include "Utilities/Time.h"

namespace quillmere {

namespace P = ProjectsPresenter;

namespace {

Button* smallButton(std::string_view title, Button::Role role, QWidget* parent) {
    auto* button = new Button(qs(title), role, parent);
    button->setControlSize(Button::Size::small);
    return button;
}

std::vector<StatGrid::Item> statItems(const std::vector<P::Stat>& stats) {
    std::vector<StatGrid::Item> items;
    for (const auto& s : stats) items.push_back({qs(s.label), qs(s.value), std::nullopt});
    return items;
}

// The result points into the snapshot, so it must not be kept once a newer one may have been
// applied. Null means that the project is gone.
const ProjectSnapshot* projectWithKey(const SystemSnapshot& s, const std::string& key) {
    for (const auto& p : s.projects)
        if (p.key == key) return &p;
    return nullptr;
}

// A server can be listed while its process is not; the caller then passes on an empty optional.
std::optional<ProcessSnapshot> processCopy(const SystemSnapshot& s, int32_t pid) {
    if (const ProcessSnapshot* p = processWithPid(s, pid)) return *p;
    return std::nullopt;
}

} // namespace

ServerRowWidget::ServerRowWidget(const P::ServerRow& row, bool inProject, QWidget* parent)
    : QWidget(parent), row_(row) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    text_ = new TwoLineText(qs(row.name), qs(row.activity), this);
    line->addWidget(text_, 1);
    // The badge is made even for a row that is not idle, only hidden, so that setRow can show it
    // later without touching the layout.
    idle_ = new StatusBadge(qs(row.idle.value_or("")), HealthCategory::Status::elevated, this);
    idle_->setVisible(row.idle.has_value());
    line->addWidget(idle_, 0, Qt::AlignVCenter);
    // Project rows show memory as a detail beside the badge; the other servers' rows lead with it.
    memory_ = new Label(qs(row.memory), Theme::font(TextStyle::callout),
                        inProject ? Foreground::secondary : Foreground::primary, this);
    line->addWidget(memory_, 0, Qt::AlignVCenter);
    stop_ = smallButton(P::kStop, Button::Role::secondary, this);
    Accessibility::setName(stop_, qs(row.stopName));
    line->addWidget(stop_, 0, Qt::AlignVCenter);
    // Reads the pid from row_ at the time of the click, so it follows whatever setRow stored last.
    connect(stop_, &Button::clicked, this, [this] { emit stopRequested(row_.pid); });
}

void ServerRowWidget::setRow(const P::ServerRow& row) {
    text_->setTexts(qs(row.name), qs(row.activity));
    // Compared with the previous row, which is why row_ is assigned at the very end: stored
    // earlier, the two would be equal and the badge would never change. When idleness ends, the
    // old text stays in the hidden badge.
    if (row.idle != row_.idle) {
        if (row.idle) idle_->setStatus(qs(*row.idle), HealthCategory::Status::elevated);
        idle_->setVisible(row.idle.has_value());
    }
    memory_->setTextIfChanged(qs(row.memory));
    Accessibility::setName(stop_, qs(row.stopName));
    row_ = row;
}

// The callbacks use column_, which is null until the constructor body creates the layout, so no
// row may be made before that.
ServerRows::ServerRows(bool inProject, QWidget* parent)
    : QWidget(parent),
      rows_({.key = [](const P::ServerRow& r) { return std::to_string(r.pid); },
             .make =
                 [this, inProject](const P::ServerRow& r) {
                     auto* row = new ServerRowWidget(r, inProject, this);
                     connect(row, &ServerRowWidget::stopRequested, this, &ServerRows::stopRequested);
                     column_->addWidget(row);
                     return row;
                 },
             .update = [](ServerRowWidget& w, const P::ServerRow& r) { w.setRow(r); },
             .remove =
                 [this](ServerRowWidget* w) {
                     // Deletion waits for the event loop, which lets a row go while a signal from
                     // its own button is still being handled. Until then it must be out of the
                     // layout and hidden, or it would linger on screen.
                     column_->removeWidget(w);
                     w->hide();
                     w->deleteLater();
                 }}) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
}

bool ServerRows::setRows(const std::vector<P::ServerRow>& rows) {
    const bool rebuilt = rows_.sync(rows) == decltype(rows_)::Change::rebuilt;
    // An empty list hides the whole widget, so it takes no room in the card around it.
    setVisible(!rows.empty());
    return rebuilt;
}

// Creates the label first and delegates, because the same pointer must reach both the Card base
// and kinds_.
ProjectCardWidget::ProjectCardWidget(const P::ProjectCard& card, QWidget* parent)
    : ProjectCardWidget(card, new Label(qs(card.kinds), Theme::font(TextStyle::caption), Foreground::secondary), parent) {}

ProjectCardWidget::ProjectCardWidget(const P::ProjectCard& card, Label* kinds, QWidget* parent)
    : Card(qs(card.title), std::string(P::kProjectSymbol), kinds, false, parent), kinds_(kinds) {
    kinds_->setSingleLine(true);
    stats_ = new StatGrid(3, this);
    addContent(stats_);
    path_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::tertiary, this);
    path_->setSingleLine(true);
    // With the horizontal size hint ignored, a long folder path cannot force the card to grow
    // wider; the tooltip set in fill gives it in full.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addContent(path_);
    servers_ = new ServerRows(true, this);
    connect(servers_, &ServerRows::stopRequested, this, &ProjectCardWidget::stopRequested);
    addContent(servers_);

    auto* controls = new QWidget(this);
    auto* line = new QHBoxLayout(controls);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    showInFiles_ = smallButton(P::kShowInFiles, Button::Role::secondary, controls);
    showInFiles_->setSymbol("folder");
    stopAll_ = smallButton(P::kStopAll, Button::Role::destructive, controls);
    line->addWidget(showInFiles_);
    line->addWidget(stopAll_);
    line->addStretch(1);
    addContent(controls);
    connect(showInFiles_, &Button::clicked, this, &ProjectCardWidget::showInFilesRequested);
    connect(stopAll_, &Button::clicked, this, &ProjectCardWidget::stopAllRequested);

    // Comes last because fill writes to the widgets created above. It is called directly and not
    // through setCard, which would skip a card equal to the default card_.
    fill(card);
}

// An unchanged card costs one comparison and touches no widget.
void ProjectCardWidget::setCard(const P::ProjectCard& card) {
    if (card != card_) fill(card);
}

void ProjectCardWidget::fill(const P::ProjectCard& card) {
    setTitle(qs(card.title));
    kinds_->setTextIfChanged(qs(card.kinds));
    stats_->setItems(statItems(card.stats)); // values change in place
    path_->setTextIfChanged(qs(card.rootPath));
    setPlainToolTip(path_, qs(card.rootPath));
    // The servers stand above the card's buttons, also when made after them.
    if (servers_->setRows(card.servers)) FocusOrder::chain({servers_, showInFiles_->parentWidget()});
    stopAll_->setVisible(card.stopAll);
    Accessibility::setName(this, qs(card.title));
    // Kept for the comparison in setCard at the next refresh.
    card_ = card;
}

ContainerRowWidget::ContainerRowWidget(const P::ContainerRow& row, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    text_ = new TwoLineText(qs(row.name), qs(row.image), this);
    line->addWidget(text_, 1);
    ports_ = new Label(qs(row.ports), Theme::font(TextStyle::caption), Foreground::secondary, this);
    ports_->setSingleLine(true);
    line->addWidget(ports_, 0, Qt::AlignVCenter);
    status_ = new Label(qs(row.status), Theme::font(TextStyle::caption), Foreground::primary, this);
    line->addWidget(status_, 0, Qt::AlignVCenter);
}

void ContainerRowWidget::setRow(const P::ContainerRow& row) {
    text_->setTexts(qs(row.name), qs(row.image));
    ports_->setTextIfChanged(qs(row.ports));
    status_->setTextIfChanged(qs(row.status));
}

// Builds the fixed parts once: the empty state, then the two trailing cards, hidden until a
// refresh has something for them. The confirmer is held by reference, so one passed in through
// actions must outlive the page. The container callbacks read containersCard_ and
// containerColumn_, which exist only after the constructor body has run, so nothing may be synced
// earlier.
ProjectsPage::ProjectsPage(AppModel& model, QWidget* parent, Actions actions)
    : PageScaffold(&model, samplingKeys(Page::projects), pageHeader(Page::projects),
                   {.subtitle = qs(P::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      confirmer_(actions.confirmer ? *actions.confirmer : ProcessActions::defaultConfirmer()),
      bus_(std::move(actions.bus)),
      projects_({.key = [](const P::ProjectCard& c) { return c.key; },
                 .make =
                     [this](const P::ProjectCard& c) {
                         auto* card = new ProjectCardWidget(c, this);
                         // Copied because c belongs to a view that ends with the refresh. The key
                         // is the card's identity, so it stays right for the card's whole life,
                         // while the name or servers may change.
                         const std::string key = c.key;
                         connect(card, &ProjectCardWidget::stopRequested, this,
                                 [this, key](int32_t pid) { stopServer(key, pid); });
                         connect(card, &ProjectCardWidget::stopAllRequested, this, [this, key] { stopAll(key); });
                         connect(card, &ProjectCardWidget::showInFilesRequested, this, [this, key] { showInFiles(key); });
                         addCard(card);
                         return card;
                     },
                 .update = [](ProjectCardWidget& card, const P::ProjectCard& c) { card.setCard(c); },
                 .remove =
                     [this](ProjectCardWidget* card) {
                         grid()->removeWidget(card);
                         card->hide();
                         card->deleteLater();
                     }}),
      containers_({.key = [](const P::ContainerRow& r) { return r.id; },
                   .make =
                       [this](const P::ContainerRow& r) {
                           auto* row = new ContainerRowWidget(r, containersCard_);
                           containerColumn_->addWidget(row);
                           return row;
                       },
                   .update = [](ContainerRowWidget& w, const P::ContainerRow& r) { w.setRow(r); },
                   .remove =
                       [this](ContainerRowWidget* w) {
                           containerColumn_->removeWidget(w);
                           w->hide();
                           w->deleteLater();
                       }}) {
    empty_ = new EmptyState(qs(P::kEmptyTitle), std::string(P::kEmptySymbol), qs(P::kEmptyMessage), this);
    addCard(empty_, CardSpan::full);

    othersCard_ = new Card(qs(P::kOthersTitle), std::string(P::kOthersSymbol), nullptr, false, this);
    others_ = new ServerRows(false, othersCard_);
    othersCard_->addContent(others_);
    // These rows have no project key to add, so their pid goes straight to a slot of its own.
    connect(others_, &ServerRows::stopRequested, this, &ProjectsPage::stopOtherServer);
    othersCard_->hide();

    containersCard_ = new Card(qs(P::kContainersTitle), std::string(P::kContainersSymbol), nullptr, false, this);
    noContainers_ = new EmptyState(QString(), "shippingbox", qs(P::kNoContainers), EmptyState::Ground::card, containersCard_);
    containersCard_->addContent(noContainers_);
    auto* rows = new QWidget(containersCard_);
    containerColumn_ = new QVBoxLayout(rows);
    containerColumn_->setContentsMargins(0, 0, 0, 0);
    containerColumn_->setSpacing(8);
    containersCard_->addContent(rows);
    containersCard_->hide();
    keepTrailingCardsLast();

    // A refresh reads both the snapshot and the first-sample flag, so it is tied to the signal of
    // each.
    refreshOn(&model_, &AppModel::snapshotApplied);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
}

// Asks isHidden rather than isVisible, so the answer also holds while the page itself is not on
// screen.
bool ProjectsPage::showsEmptyState() const { return !empty_->isHidden(); }

// The grid places cards in the order they were added: project cards made anew go before the
// other servers' and the containers' cards.
void ProjectsPage::keepTrailingCardsLast() {
    // Both are taken out before either is added again, which leaves the other servers ahead of the
    // containers at the end. The widgets and their contents are kept.
    grid()->removeWidget(othersCard_);
    grid()->removeWidget(containersCard_);
    addCard(othersCard_);
    addCard(containersCard_);
}

// Presents the snapshot once and applies the result from top to bottom. The order matters: project
// cards are synced first, since whether they were rebuilt decides if the trailing cards must move
// and the Tab order be chained again.
void ProjectsPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    // One reading of the clock serves the whole view, so the running times of all projects are
    // measured against the same moment.
    const auto view = P::present(model_.snapshot(), Clock::now());
    empty_->setVisible(view.empty);
    const bool rebuilt = projects_.sync(view.projects) == decltype(projects_)::Change::rebuilt;
    if (rebuilt) keepTrailingCardsLast();
    // Filled before the Tab order is chained below, so that rows made in this pass already exist
    // when their card takes its place in it.
    others_->setRows(view.others);
    if (rebuilt) {
        // Project cards made anew come before the other servers in the Tab order, as on screen.
        std::vector<QWidget*> order(projects_.widgets().begin(), projects_.widgets().end());
        order.push_back(othersCard_);
        FocusOrder::chain(order);
    }
    othersCard_->setVisible(!view.others.empty());
    containersCard_->setVisible(view.containers.has_value());
    // A named local, because the reference below may bind to it and must stay valid until the
    // sync. Both branches are const lvalues, so the container list is not copied.
    const std::vector<P::ContainerRow> none;
    const auto& containers = view.containers ? *view.containers : none;
    // An engine that answers with no containers shows the card with this message. Without an
    // answer the card is hidden, and syncing the empty list still clears the old rows.
    noContainers_->setVisible(containers.empty());
    containers_.sync(containers);
}

// Each action reads the snapshot as it is now, and copies what it passes on: a snapshot applied
// while the confirmation is open replaces the one read here.
void ProjectsPage::stopServer(const std::string& projectKey, int32_t pid) {
    const SystemSnapshot& s = model_.snapshot();
    // The click may come from a card the current snapshot no longer backs, so project and pid are
    // both looked up again. A pid that has left this project is not stopped under its name.
    const ProjectSnapshot* project = projectWithKey(s, projectKey);
    if (!project) return;
    for (const auto& server : project->servers)
        if (server.pid == pid) {
            const DevServer stopped = server;
            const std::string name = project->name;
            // The outcome is not ours to show: the row goes when a later snapshot no longer lists it.
            ProcessActions::stopServer(stopped, processCopy(s, pid), name, false, confirmer_);
            return;
        }
}

void ProjectsPage::stopOtherServer(int32_t pid) {
    const SystemSnapshot& s = model_.snapshot();
    // This list also holds servers that belong to projects; the presenter kept those out of the
    // rows that lead here. No project name is passed on.
    for (const auto& server : s.devServers)
        if (server.pid == pid) {
            const DevServer stopped = server;
            ProcessActions::stopServer(stopped, processCopy(s, pid), std::nullopt, false, confirmer_);
            return;
        }
}

void ProjectsPage::stopAll(const std::string& projectKey) {
    const SystemSnapshot& s = model_.snapshot();
    if (const ProjectSnapshot* project = projectWithKey(s, projectKey)) {
        const std::vector<DevServer> servers = project->servers;
        const std::vector<ProcessSnapshot> processes = s.processes;
        // Hands over the full process list, with no lookup per server here.
        ProcessActions::stopServers(servers, processes, confirmer_);
    }
}

void ProjectsPage::showInFiles(const std::string& projectKey) {
    // A project that has gone is ignored. A bus given to the constructor is preferred to the
    // session bus.
    if (const ProjectSnapshot* project = projectWithKey(model_.snapshot(), projectKey))
        FileManager::reveal(qdata(project->rootPath), bus_.value_or(QDBusConnection::sessionBus()));
}

} // namespace quillmere

#include "moc_ProjectsPage.cpp"
