/*
 * Shows the presenter's cards as widgets and turns a press of a card's button into a request to
 * end that process. Each refresh presents the current snapshot afresh and syncs the cards by pid,
 * so a card whose pid remains is updated in place. A card only emits its pid; the page looks the
 * process up again before handing it to ProcessActions with the confirmer.
 */
#include "Features/AI/AIPage.h"

#include <QHBoxLayout>

#include "App/AppModel.h"
#include "App/ProcessActions.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"
#include "Features/Shared/ProcessLookup.h"

namespace quillmere {

namespace P = AIPresenter;

// The label is made before the base class is built, since Card takes it as a constructor argument
// and `process_` must point to the same one.
AICard::AICard(const P::Card& card, QWidget* parent)
    : AICard(card, new Label(qs(card.process), Theme::font(TextStyle::caption), Foreground::secondary), parent) {}

AICard::AICard(const P::Card& card, Label* process, QWidget* parent)
    : Card(qs(card.title), std::string(P::kSymbol), process, false, parent), process_(process) {
    process_->setSingleLine(true);
    stats_ = new StatGrid(3, this);
    addContent(stats_);
    auto* controls = new QWidget(this);
    auto* line = new QHBoxLayout(controls);
    line->setContentsMargins(0, 0, 0, 0);
    stop_ = new Button(qs(P::kStop), Button::Role::secondary, controls);
    stop_->setControlSize(Button::Size::small);
    line->addWidget(stop_);
    line->addStretch(1);
    addContent(controls);
    // The pid is read from `card_` at the click, not captured when the connection is made.
    connect(stop_, &Button::clicked, this, [this] { emit stopRequested(card_.pid); });
    fill(card);
}

void AICard::setCard(const P::Card& card) {
    // An unchanged card skips the rebuilding of its stat items, as refreshes come with every
    // applied snapshot.
    if (card != card_) fill(card);
}

void AICard::fill(const P::Card& card) {
    setTitle(qs(card.title));
    process_->setTextIfChanged(qs(card.process));
    std::vector<StatGrid::Item> items;
    for (const auto& s : card.stats) items.push_back({qs(s.label), qs(s.value), std::nullopt});
    stats_->setItems(items);
    // Hides the whole row around the button, so no empty strip of content stays behind.
    stop_->parentWidget()->setVisible(card.hasProcess);
    stop_->setEnabled(card.canStop);
    Accessibility::setName(this, qs(card.title));
    card_ = card;
}

AIPage::AIPage(AppModel& model, QWidget* parent, Confirmer* confirmer)
    : PageScaffold(&model, samplingKeys(Page::ai), pageHeader(Page::ai),
                   {.subtitle = qs(P::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      confirmer_(confirmer ? *confirmer : ProcessActions::defaultConfirmer()),
      cards_({.key = [](const P::Card& c) { return std::to_string(c.pid); },
              .make =
                  [this](const P::Card& c) {
                      auto* card = new AICard(c, this);
                      connect(card, &AICard::stopRequested, this, &AIPage::stop);
                      addCard(card);
                      return card;
                  },
              .update = [](AICard& card, const P::Card& c) { card.setCard(c); },
              .remove =
                  [this](AICard* card) {
                      grid()->removeWidget(card);
                      // Deletion waits for the event loop, so the card is hidden now and can't
                      // linger on screen outside the grid.
                      card->hide();
                      card->deleteLater();
                  }}) {
    // The second sentence says what Quillmere asks: in a narrow window it wraps rather than being cut.
    subtitleLabel()->setSingleLine(false);
    subtitleLabel()->setWordWrap(true);
    empty_ = new EmptyState(qs(P::kEmptyTitle), std::string(P::kSymbol), qs(P::kEmptyMessage), this);
    addCard(empty_, CardSpan::full);
    refreshOn(&model_, &AppModel::snapshotApplied);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
}

// `isHidden` reflects the explicit `setVisible` call, so the answer holds even while the page
// itself isn't on screen; `isVisible` would be false then.
bool AIPage::showsEmptyState() const { return !empty_->isHidden(); }

void AIPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const auto view = P::present(model_.snapshot());
    empty_->setVisible(view.empty);
    cards_.sync(view.cards);
}

void AIPage::stop(int32_t pid) {
    // A copy: a snapshot applied while the confirmation is open replaces the one read here.
    const ProcessSnapshot* p = processWithPid(model_.snapshot(), pid);
    // The process may have left the snapshot since the card was drawn; then there is nothing to
    // stop.
    if (!p) return;
    const ProcessSnapshot process = *p;
    ProcessActions::terminate(process, false, std::nullopt, confirmer_);
}

} // namespace quillmere

#include "moc_AIPage.cpp"
