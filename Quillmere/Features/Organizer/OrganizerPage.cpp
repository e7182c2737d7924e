#include "Features/Organizer/OrganizerPage.h"

#include <memory>
#include <unordered_map>

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/Organizer/CollatorOrder.h"
#include "App/Organizer/OrganizerModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/FileDialogs.h"
#include "DesignSystem/FileDialogsReach.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Lists/ListHeader.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Organizer/OrganizerViews.h"
#include "Features/Root/PageFrame.h"
#include "Organizer/OrganizerLocation.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/ShownPath.h"

namespace quillmere {

namespace P = OrganizerPresenter;

namespace {

constexpr int kTableHeight = 420;

OrganizerPage::Dialogs defaultDialogs(QWidget* page) {
    return {.pickFolder =
                [page](const std::string& startIn) -> std::optional<std::string> {
                    const auto chosen = FileDialogs::chooseFolder(
                        page, {.title = qs(P::kPanelMessage), .startIn = qdata(startIn), .acceptLabel = qs(P::kPanelAccept)});
                    if (!chosen) return std::nullopt;
                    return QFile::encodeName(*chosen).toStdString();
                },
            .alert = [page](const AlertText& alert) { runAlert(alert, page); }};
}

std::vector<StatGrid::Item> statItems(const std::vector<P::Tile>& tiles) {
    std::vector<StatGrid::Item> items;
    for (const auto& t : tiles) items.push_back({qs(t.label), qs(t.value), t.color});
    return items;
}

QWidget* row(QWidget* parent, int spacing) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return w;
}

QHBoxLayout* hbox(QWidget* w) { return static_cast<QHBoxLayout*>(w->layout()); }

// Hands a widget's key presses to `handle` first; what it takes goes no further.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(QKeyEvent*)> handle) : QObject(parent), handle_(std::move(handle)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::KeyPress && handle_(static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(QKeyEvent*)> handle_;
};

} // namespace

OrganizerPage::OrganizerPage(AppModel& model, QWidget* parent) : OrganizerPage(model, {}, parent) {}

OrganizerPage::OrganizerPage(AppModel& model, Dialogs dialogs, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::organizer), pageHeader(Page::organizer),
                   {.subtitle = std::nullopt, .gridMinimum = 340, .fitsWindow = false}, parent),
      model_(model), organizer_(model.organizer()), dialogs_(std::move(dialogs)), order_(CollatorOrder::make()) {
    const Dialogs fallback = defaultDialogs(this);
    if (!dialogs_.pickFolder) dialogs_.pickFolder = fallback.pickFolder;
    if (!dialogs_.alert) dialogs_.alert = fallback.alert;
    build();
    refreshOn(&organizer_, &OrganizerModel::changed);
    refreshOn(&model_.settings(), &AppSettings::organizerGroupingChanged);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
}

P::Context OrganizerPage::context() const {
    // Files of one folder share few days: each day is formatted once per refresh, not per row.
    auto days = std::make_shared<std::unordered_map<qint64, std::string>>();
    return {.home = organizer_.home(), .order = order_, .shortDate = [days](Date date) {
                const QDate day = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date)).date();
                auto [it, added] = days->try_emplace(day.toJulianDay());
                if (added) it->second = QLocale().toString(day, QLocale::ShortFormat).toStdString();
                return it->second;
            }};
}

void OrganizerPage::build() {
    // Header: undo the newest run, choose a folder.
    auto* accessory = row(this, 10);
    undo_ = new Button(QStringLiteral("Undo last organize"), Button::Role::secondary, accessory);
    undo_->setSymbol("arrow.uturn.backward");
    choose_ = new Button(qs(P::kChooseFolder), Button::Role::primary, accessory);
    choose_->setSymbol("folder.badge.plus");
    // The idle card's button reads the same: this one says what it leads to, that one its card.
    Accessibility::setDescription(choose_, qs(P::kPanelMessage));
    hbox(accessory)->addWidget(undo_, 0, Qt::AlignVCenter);
    hbox(accessory)->addWidget(choose_, 0, Qt::AlignVCenter);
    setAccessory(accessory);
    connect(undo_, &Button::clicked, this, [this] {
        if (const OrganizeJournal* run = organizer_.state().newestUndoable()) {
            awaited_ = Awaited::banner;
            organizer_.undo(*run, model_.settings().organizerGrouping());
        }
    });
    connect(choose_, &Button::clicked, this, [this] { chooseFolder(); });

    // The banner.
    banner_ = row(this, 8);
    bannerText_ = new Label({}, Theme::font(TextStyle::callout), Hue::green, banner_);
    bannerText_->setWordWrap(true);
    // The lines that say what an action did or will do take the focus after it (FocusHandOff).
    FocusHandOff::outcomeLine(bannerText_, banner_);
    hbox(banner_)->addWidget(bannerText_, 1);
    addCard(banner_, CardSpan::full);

    // The runs that wait for their folder, each folder's with its Forget.
    waiting_ = new QWidget(this);
    auto* notes = new QVBoxLayout(waiting_);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(6);
    addCard(waiting_, CardSpan::full);

    // Idle: what the page is for, and its own "Choose Folder…", which a run or an undo in progress
    // never disables (only the header's waits for it).
    idle_ = new EmptyState(qs(P::kIdleTitle), "tray.2", qs(P::kIdleText), this);
    idle_->setAction(qs(P::kChooseFolder), true, "folder.badge.plus", Button::Size::large);
    connect(idle_, &EmptyState::actionChosen, this, [this] { chooseFolder(); });
    addCard(idle_, CardSpan::full);

    // Scanning.
    scanningRow_ = row(this, 8);
    hbox(scanningRow_)->addWidget(new Spinner(scanningRow_));
    scanningText_ = new Label({}, Theme::font(TextStyle::body), Foreground::secondary, scanningRow_);
    FocusHandOff::outcomeLine(scanningText_);
    hbox(scanningRow_)->addWidget(scanningText_, 1);
    addCard(scanningRow_, CardSpan::full);

    // Preview: summary.
    {
        auto* trailing = row(nullptr, 10);
        std::vector<QString> labels;
        for (auto g : organizeGroupings) labels.push_back(qs(toString(g)));
        grouping_ = new MenuPicker(labels, trailing);
        // Its label is not shown; it is heard, as every picker's is ("Group, By kind").
        grouping_->setAccessibleName(qs(P::kGroupLabel));
        grouping_->setControlSize(Button::Size::small);
        grouping_->setFixedWidth(190);
        organize_ = new Button(QStringLiteral("Sort & Organize…"), Button::Role::primary, trailing);
        organize_->setControlSize(Button::Size::small);
        organize_->setSymbol("wand.and.stars");
        hbox(trailing)->addWidget(grouping_, 0, Qt::AlignVCenter);
        hbox(trailing)->addWidget(organize_, 0, Qt::AlignVCenter);
        summary_ = new Card(QStringLiteral("Summary"), "checklist", trailing, true, this);
        connect(grouping_, &MenuPicker::chosen, this, [this](int index) {
            const OrganizeGrouping grouping = organizeGroupings.at(static_cast<size_t>(index));
            const bool changed = grouping != model_.settings().organizerGrouping();
            model_.settings().setOrganizerGrouping(grouping);
            if (changed) organizer_.scan(grouping);
        });
        connect(organize_, &Button::clicked, this, [this] { organize(); });

        auto* heading = row(summary_, 8);
        folderName_ = new Label({}, Theme::font(TextStyle::headline), Foreground::primary, heading);
        folderPath_ = new Label({}, Theme::font(TextStyle::caption), Foreground::secondary, heading);
        folderPath_->setSingleLine(true);
        hbox(heading)->addWidget(folderName_, 0, Qt::AlignBaseline);
        hbox(heading)->addWidget(folderPath_, 1, Qt::AlignBaseline);
        summary_->addContent(heading);
        auto* line = row(summary_, 6);
        seal_ = Symbols::themedLabel("checkmark.seal", [] { return Theme::shared().secondary(); }, 16, line);
        summaryLine_ = new Label({}, Theme::font(TextStyle::body), Foreground::primary, line);
        summaryLine_->setWordWrap(true);
        FocusHandOff::outcomeLine(summaryLine_);
        hbox(line)->addWidget(seal_, 0, Qt::AlignTop);
        hbox(line)->addWidget(summaryLine_, 1);
        summary_->addContent(line);
        tiles_ = new StatGrid(5, summary_);
        summary_->addContent(tiles_);
        previewRows_ = new CategoryRowsView(summary_);
        summary_->addContent(previewRows_);
        skipped_ = new UnavailableNote({}, summary_);
        summary_->addContent(skipped_);
        addCard(summary_);
    }

    // Preview: every item.
    {
        auto* hint = new Label(qs(P::kTableHint), Theme::font(TextStyle::caption), Foreground::secondary);
        files_ = new Card(QStringLiteral("All items (0)"), "list.bullet", hint, true, this);
        tableModel_ = new OrganizerTableModel(this);
        table_ = new ListTable(files_);
        table_->setSourceModel(tableModel_);
        // The rows come sorted by the page's own keys; the header only says which.
        table_->setSortingEnabled(false);
        table_->proxy()->sort(-1);
        auto* header = table_->header();
        header->setSortIndicatorShown(true);
        header->setSectionsClickable(true);
        table_->setSortable(0, false);
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        // "What happens" is as wide as its longest line, so a reason for staying is never cut; the
        // name, shortened with its whole form in the tooltip, takes what is left.
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        header->setSectionResizeMode(5, QHeaderView::ResizeToContents);
        header->setMinimumSectionSize(26);
        table_->setColumnWidth(0, 36);
        table_->setColumnWidth(2, 100);
        table_->setColumnWidth(3, 80);
        table_->setColumnWidth(4, 100);
        table_->setFixedHeight(kTableHeight);
        table_->setSelectionMode(QAbstractItemView::NoSelection);
        connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
            if (section <= 0) return;
            setSortOrder(P::clicked(sortOrder_, OrganizerTableModel::column(section)));
        });
        const auto toggle = [this](const QModelIndex& index) {
            const std::string id = index.siblingAtColumn(0).data(Roles::key).toByteArray().toStdString();
            for (const auto& r : tableModel_->rows())
                if (r.id == id && r.hasTick) return organizer_.setTicked(r.id, !r.ticked);
        };
        connect(table_, &QAbstractItemView::clicked, this, [toggle](const QModelIndex& index) {
            if (index.column() == 0) toggle(index);
        });
        // One Tab stop whose arrows move from row to row; Space ticks the row, as its box's click does.
        table_->setTabKeyNavigation(false);
        table_->setAccessibleName(QStringLiteral("All items"));
        table_->installEventFilter(new KeyFilter(table_, [this, toggle](QKeyEvent* key) {
            if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier || !table_->currentIndex().isValid()) return false;
            if (PressKeys::of(key) == PressKeys::Press::once) toggle(table_->currentIndex());
            return true;
        }));
        files_->addContent(table_);
        addCard(files_);
    }

    // Review.
    {
        auto* trailing = row(nullptr, 8);
        back_ = new Button(QStringLiteral("Back"), Button::Role::secondary, trailing);
        back_->setControlSize(Button::Size::small);
        confirm_ = new Button({}, Button::Role::primary, trailing);
        confirm_->setControlSize(Button::Size::small);
        confirm_->setSymbol("checkmark");
        hbox(trailing)->addWidget(back_);
        hbox(trailing)->addWidget(confirm_);
        review_ = new Card(QStringLiteral("Review changes"), "eye", trailing, true, this);
        sentence_ = new Label({}, Theme::font(TextStyle::body), Foreground::primary, review_);
        sentence_->setWordWrap(true);
        FocusHandOff::outcomeLine(sentence_);
        review_->addContent(sentence_);
        reviewRows_ = new CategoryRowsView(review_);
        review_->addContent(reviewRows_);
        connect(back_, &Button::clicked, this, [this] { organizer_.setPhase(OrganizerPhase::preview); });
        connect(confirm_, &Button::clicked, this, [this] {
            awaited_ = Awaited::done;
            organizer_.confirm(model_.settings().organizerGrouping());
        });
        addCard(review_);
    }

    // Done.
    {
        auto* trailing = row(nullptr, 8);
        undoRun_ = new Button(QStringLiteral("Undo"), Button::Role::secondary, trailing);
        undoRun_->setSymbol("arrow.uturn.backward");
        another_ = new Button(qs(P::kAnotherFolder), Button::Role::secondary, trailing);
        finish_ = new Button(QStringLiteral("Done"), Button::Role::primary, trailing);
        for (auto* b : {undoRun_, another_, finish_}) {
            b->setControlSize(Button::Size::small);
            hbox(trailing)->addWidget(b);
        }
        done_ = new Card(QStringLiteral("Done"), "checkmark.circle.fill", trailing, true, this);
        headline_ = new Label({}, Theme::font(TextStyle::headline), Foreground::primary, done_);
        headline_->setWordWrap(true);
        FocusHandOff::outcomeLine(headline_);
        done_->addContent(headline_);
        figures_ = new StatGrid(5, done_);
        done_->addContent(figures_);
        doneRows_ = new CategoryRowsView(done_);
        done_->addContent(doneRows_);
        failures_ = new QWidget(done_);
        auto* v = new QVBoxLayout(failures_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        auto* title = row(failures_, 6);
        hbox(title)->addWidget(Symbols::themedLabel("exclamationmark.triangle.fill",
                                                    [] { return Theme::shared().figure(Hue::orange); }, 14, title));
        failuresTitle_ = new Label({}, Theme::font(TextStyle::callout), Hue::orange, title);
        failuresTitle_->setWordWrap(true);
        hbox(title)->addWidget(failuresTitle_, 1);
        v->addWidget(title);
        failureLines_ = new Label({}, Theme::font(TextStyle::caption), Foreground::secondary, failures_);
        failureLines_->setWordWrap(true);
        v->addWidget(failureLines_);
        done_->addContent(failures_);
        connect(undoRun_, &Button::clicked, this, [this] {
            if (organizer_.run() && organizer_.run()->journal) {
                awaited_ = Awaited::banner;
                organizer_.undo(*organizer_.run()->journal, model_.settings().organizerGrouping());
            }
        });
        // Unlike the header's chooser, neither waits for an undo: the undo lands wherever the page
        // is by then.
        connect(another_, &Button::clicked, this, [this] { chooseFolder(); });
        connect(finish_, &Button::clicked, this, [this] { organizer_.reset(); });
        addCard(done_);
    }

    before_ = new BeforeCard(this);
    addCard(before_);
    after_ = new AfterCard(this);
    addCard(after_);
    connect(after_, &AfterCard::expandedChanged, this, [this](const std::set<std::string>& open) {
        if (open == expanded_) return;
        expanded_ = open;
        requestRefresh();
    });

    // From the line that leads a screen, Tab goes on to the buttons in that screen's heading.
    FocusOrder::chain({summaryLine_, grouping_, organize_});
    FocusOrder::chain({sentence_, back_, confirm_});
    FocusOrder::chain({headline_, undoRun_, another_, finish_});
}

void OrganizerPage::chooseFolder() {
    const Env& env = Env::current();
    // The chooser runs a loop of its own, in which this page may be replaced (a second launch's
    // --page) and go, taking the chooser along: nothing of the page is touched after it then.
    const QPointer<OrganizerPage> alive(this);
    const auto pick = dialogs_.pickFolder;
    const auto picked = pick(env.userDirs.download);
    if (!alive) return;
    // The choice lands before the window takes its focus back: the screen that replaces the idle
    // one hands the keyboard on to its own line while the window is away, and a screen reader
    // hears that line as the window comes back, not the button that opened the chooser first.
    // The chooser speaks UTF-16: a folder whose name is not UTF-8 comes back without its bytes,
    // found again by a look, which a folder on a volume that may not answer never gets here.
    if (picked && !picked->empty())
        chooseFolder(FileDialogs::asksUnansweringVolume(*picked) ? *picked : ShownPath::recover(*picked));
    // A refusal's alert runs a loop of its own too.
    if (alive) FocusHandOff::afterDialog(this);
}

void OrganizerPage::chooseFolder(const std::string& path) {
    auto surroundings = OrganizerLocation::Surroundings::current(organizer_.env());
    // Here, on the window's thread, nothing looks at a folder on a volume that may not answer.
    surroundings.look = !FileDialogs::asksUnansweringVolume(path);
    if (const auto reason = OrganizerLocation::refusalReason(path, surroundings)) {
        const auto alert = dialogs_.alert; // the page may go while it shows
        alert({.style = AlertText::Style::warning,
               .message = P::refusalTitle(path),
               .informative = *reason,
               .buttons = {"OK"}});
        return;
    }
    organizer_.choose(path, model_.settings().organizerGrouping());
}

void OrganizerPage::organize() {
    expanded_.clear();
    awaited_ = Awaited::review;
    organizer_.setPhase(OrganizerPhase::review);
    requestRefresh();
}

void OrganizerPage::setSortOrder(P::SortOrder order) {
    if (order == sortOrder_) return;
    sortOrder_ = std::move(order);
    requestRefresh();
}

void OrganizerPage::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    // A run's folder may have come back or gone while the page was away.
    organizer_.reload();
}

void OrganizerPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const OrganizerState& state = organizer_.state();
    setSubtitle(qs(P::subtitle(state.phase)));

    const auto header = P::header(state, organizer_.home());
    // The header's buttons wait while a run or an undo goes on: the keyboard waits on the screen.
    if (!header.undo || !header.undo->enabled) {
        // Pressed, it waits for its outcome rather than put a line about to go before it.
        if (awaited_) FocusHandOff::awaitOutcome(undo_, continuation());
        else FocusHandOff::pass(undo_, continuation());
    }
    if (!header.chooseEnabled) FocusHandOff::pass(choose_, continuation());
    undo_->setVisible(header.undo.has_value());
    if (header.undo) {
        undo_->setEnabled(header.undo->enabled);
        setPlainToolTip(undo_, qs(header.undo->help));
    }
    choose_->setEnabled(header.chooseEnabled);

    const auto banner = P::banner(state);
    banner_->setVisible(banner.has_value());
    if (banner && banner != shownBanner_) {
        delete bannerIcon_;
        bannerIcon_ = Symbols::themedLabel(banner->symbol, [hue = banner->hue] { return Theme::shared().figure(hue); }, 16,
                                           banner_);
        hbox(banner_)->insertWidget(0, bannerIcon_, 0, Qt::AlignTop);
        bannerText_->setHue(banner->hue);
        bannerText_->setTextIfChanged(qs(banner->text));
    }
    shownBanner_ = banner;
    showWaiting(P::waitingNotes(state, organizer_.home()));

    const P::Context ctx = context();
    const auto phase = state.phase;
    std::optional<P::Preview> preview;
    std::optional<P::Review> review;
    std::optional<P::Done> done;
    if (phase == OrganizerPhase::preview) preview = P::preview(state, sortOrder_, ctx);
    if (phase == OrganizerPhase::review) review = P::review(state, expanded_, ctx);
    if (phase == OrganizerPhase::done) done = P::done(state, expanded_, ctx);
    // The texts first: a line that takes the focus is read as it now stands.
    if (preview) showPreview(*preview);
    if (review) showReview(*review);
    if (done) showDone(*done);

    // The new screen shows before the old one hides, so the focus can go from one to the other
    // rather than on to whatever comes next in the window.
    const std::pair<QWidget*, bool> screens[] = {
        {idle_, phase == OrganizerPhase::idle}, {scanningRow_, preview && preview->scanning},
        {summary_, preview && preview->summary}, {files_, preview && preview->summary},
        {review_, review.has_value()}, {done_, done.has_value()}, {before_, review || done}, {after_, review || done}};
    for (const auto& [screen, shown] : screens)
        if (shown) screen->setVisible(true);
    const bool bannerChanged = shownBanner_ && shownBanner_ != heardBanner_;
    heardBanner_ = shownBanner_;
    QWidget* const next = bannerChanged ? bannerText_
                                        : leadOf({.review = review.has_value(),
                                                  .done = done.has_value(),
                                                  .summary = preview && preview->summary,
                                                  .scanning = preview && preview->scanning,
                                                  .idle = phase == OrganizerPhase::idle});
    for (const auto& [screen, shown] : screens)
        if (!shown) {
            FocusHandOff::pass(screen, next);
            screen->setVisible(false);
        }
    FocusHandOff::resume(this, next); // the folder chosen from the idle screen shows only now

    // The outcome of the user's last action, once it shows, is where the keyboard goes on and what
    // a screen reader reads: unless the user has gone elsewhere meanwhile.
    QWidget* outcome = !awaited_                                 ? nullptr
                       : bannerChanged                           ? bannerText_ // also an error in its place
                       : awaited_ == Awaited::review && review   ? sentence_
                       : awaited_ == Awaited::done && done       ? headline_
                                                                 : nullptr;
    if (outcome) {
        awaited_.reset();
        FocusHandOff::toOutcome(outcome, this);
    }
}

QWidget* OrganizerPage::leadOf(Screens shown) const {
    if (shown.review) return sentence_;
    if (shown.done) return headline_;
    if (shown.summary) return summaryLine_;
    if (shown.scanning) return scanningText_;
    if (shown.idle) return idle_->actionButton();
    return nullptr;
}

QWidget* OrganizerPage::continuation() const {
    // The screen shown now, which the one to come replaces later in the refresh.
    return leadOf({.review = review_->isVisible(),
                   .done = done_->isVisible(),
                   .summary = summary_->isVisible(),
                   .scanning = scanningRow_->isVisible(),
                   .idle = idle_->isVisible()});
}

void OrganizerPage::showWaiting(const std::vector<P::WaitingNote>& notes) {
    waiting_->setVisible(!notes.empty());
    if (notes == shownWaiting_) return;
    const bool sameLines = notes.size() == shownWaiting_.size();
    shownWaiting_ = notes;
    if (!sameLines) {
        for (auto& [text, forget] : waitingLines_) delete text->parentWidget();
        waitingLines_.clear();
        for (const auto& note : notes) {
            auto* line = row(waiting_, 8);
            hbox(line)->addWidget(
                Symbols::themedLabel(note.symbol, [] { return Theme::shared().figure(P::kWaitingHue); }, 16, line), 0,
                Qt::AlignVCenter);
            auto* text = new Label({}, Theme::font(TextStyle::callout), P::kWaitingHue, line);
            text->setWordWrap(true);
            hbox(line)->addWidget(text, 1, Qt::AlignVCenter);
            auto* forget = new Button({}, Button::Role::secondary, line);
            forget->setControlSize(Button::Size::small);
            hbox(line)->addWidget(forget, 0, Qt::AlignVCenter);
            waiting_->layout()->addWidget(line);
            const size_t index = waitingLines_.size();
            connect(forget, &Button::clicked, this, [this, index] {
                if (index >= shownWaiting_.size()) return;
                std::vector<OrganizeJournal> runs;
                for (const auto& id : shownWaiting_[index].runs)
                    for (const auto& journal : organizer_.history())
                        if (journal.id == id) runs.push_back(journal);
                organizer_.forget(runs);
            });
            // Reached where they stand: after the header, before the screen below.
            QWidget* before = waitingLines_.empty() ? static_cast<QWidget*>(choose_) : waitingLines_.back().second;
            QWidget::setTabOrder(before, forget);
            waitingLines_.emplace_back(text, forget);
        }
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        auto& [text, forget] = waitingLines_[i];
        text->setTextIfChanged(qs(notes[i].text));
        forget->setText(qs(notes[i].forget));
        forget->setEnabled(notes[i].forgetEnabled);
        setPlainToolTip(forget, qs(notes[i].forgetHelp));
        // Every note's button is "Forget": heard from the keyboard, it says which run it lets go.
        Accessibility::setDescription(forget, qs(notes[i].text) + QLatin1Char(' ') + qs(notes[i].forgetHelp));
    }
}

void OrganizerPage::showPreview(const P::Preview& view) {
    if (view.scanning) scanningText_->setTextIfChanged(qs(*view.scanning));
    if (!view.summary) return;
    const P::Summary& s = *view.summary;
    grouping_->setCurrent(model_.settings().organizerGrouping() == OrganizeGrouping::kind ? 0 : 1);
    organize_->setEnabled(s.organizeEnabled);
    folderName_->setTextIfChanged(qs(s.name));
    folderPath_->setTextIfChanged(qs(s.path));
    seal_->setVisible(s.settled);
    summaryLine_->setTextIfChanged(qs(s.line));
    tiles_->setItems(statItems(s.tiles));
    previewRows_->setRows(s.categories);
    skipped_->setVisible(s.skipped.has_value());
    if (s.skipped) skipped_->setReason(qs(*s.skipped));
    files_->setTitle(qs(view.tableTitle));
    tableModel_->setRows(view.rows);
    const auto& first = sortOrder_.front();
    const int section = static_cast<int>(first.column);
    QHeaderView* header = table_->header();
    if (header->sortIndicatorSection() != section ||
        header->sortIndicatorOrder() != (first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder)) {
        header->blockSignals(true);
        header->setSortIndicator(section, first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        header->blockSignals(false);
        header->viewport()->update();
    }
}

void OrganizerPage::showReview(const P::Review& view) {
    sentence_->setTextIfChanged(qs(view.sentence));
    // While the run goes on, the keyboard waits for its outcome, or on what it does.
    if (!view.backEnabled) FocusHandOff::awaitOutcome(back_, sentence_);
    if (!view.confirmEnabled) FocusHandOff::awaitOutcome(confirm_, sentence_);
    back_->setEnabled(view.backEnabled);
    confirm_->setText(qs(view.confirmLabel));
    confirm_->setEnabled(view.confirmEnabled);
    reviewRows_->setRows(view.categories);
    before_->setCard(view.before);
    after_->setCard(view.after);
}

void OrganizerPage::showDone(const P::Done& view) {
    headline_->setTextIfChanged(qs(view.headline));
    figures_->setItems(statItems(view.figures));
    doneRows_->setRows(view.categories);
    failures_->setVisible(view.failuresTitle.has_value());
    if (view.failuresTitle) {
        failuresTitle_->setTextIfChanged(qs(*view.failuresTitle));
        QStringList lines;
        for (const auto& line : view.failures) lines << qs(line);
        failureLines_->setTextIfChanged(lines.join(QLatin1Char('\n')));
    }
    if (!view.showsUndo || !view.undoEnabled) FocusHandOff::awaitOutcome(undoRun_, headline_);
    undoRun_->setVisible(view.showsUndo);
    undoRun_->setEnabled(view.undoEnabled);
    before_->setCard(view.before);
    after_->setCard(view.after);
}

} // namespace quillmere

#include "moc_OrganizerPage.cpp"
