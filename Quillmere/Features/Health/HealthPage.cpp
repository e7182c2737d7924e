/*
 * Shows one card per health category and keeps the cards in step with the model. refresh() turns
 * the model's categories into presenter cards and hands them to cards_, which identifies them by
 * id and calls back to make, update or remove a HealthCard. A click travels from the card's
 * Clickable through HealthCard::clicked to the model's navigation. Each HealthCard remembers the
 * content it shows, so unchanged content costs no new layout.
 */
#include "Features/Health/HealthPage.h"

#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

HealthCard::HealthCard(const HealthPresenter::Card& card, QWidget* parent)
    : Card(qs(card.title), card.symbol, new StatusBadge(qs(card.badge), card.status), false, parent), card_(card) {
    // The badge was created inline for the base constructor, so it is looked up among the children
    // to have a pointer for setCard().
    badge_ = findChild<StatusBadge*>();
    click_ = Clickable::attach(this);
    connect(click_, &Clickable::clicked, this, &HealthCard::clicked);
    // The panel covers the card's own paint: the ring is drawn over it.
    if (auto* panel = findChild<GlassPanel*>(QString(), Qt::FindDirectChildrenOnly))
        ringFocus(panel, {.shape = panel->shape(), .holder = this, .anyReason = true});
    // A container of their own lets setLines() clear the sentences without touching the rest of
    // the card.
    lines_ = new QWidget(this);
    auto* column = new QVBoxLayout(lines_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    addContent(lines_);
    // Needs lines_ and its layout in place, since setLines() fetches the layout from the widget.
    setLines(card.lines);
    click_->setEnabled(card.destination.has_value());
    setOpensPage(card.destination.has_value());
    // The badge inside is heard as it says itself ("Status: High"), not as its bare word.
    Accessibility::setName(this, qs(card.title) + QStringLiteral(", ") + badge_->accessibleName());
}

void HealthCard::setCard(const HealthPresenter::Card& card) {
    if (card == card_) return;
    setTitle(qs(card.title));
    badge_->setStatus(qs(card.badge), card.status);
    // Compared with the previous content, which is why card_ is replaced only at the end. A change
    // of badge or title alone keeps the existing labels.
    if (card.lines != card_.lines) setLines(card.lines);
    click_->setEnabled(card.destination.has_value());
    setOpensPage(card.destination.has_value());
    // Has to follow setStatus(), because the name includes the badge's accessible name and would
    // otherwise carry the old status.
    Accessibility::setName(this, qs(card.title) + QStringLiteral(", ") + badge_->accessibleName());
    card_ = card;
}

// A few sentences: laid out again whenever they change.
void HealthCard::setLines(const std::vector<std::string>& lines) {
    QLayout* column = lines_->layout();
    // takeAt() gives up the layout item but does not delete its widget, so both are deleted here.
    // Taking index 0 until it returns null empties the column.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStringList spoken;
    for (const auto& line : lines) {
        auto* label = new Label(qs(line), Theme::font(TextStyle::callout), Foreground::secondary, lines_);
        label->setWordWrap(true);
        column->addWidget(label);
        spoken << label->text();
    }
    // The section is heard as one button; its sentences follow its name.
    Accessibility::setDescription(this, spoken.join(QLatin1Char(' ')));
}

std::vector<QString> HealthCard::lines() const {
    std::vector<QString> out;
    const QLayout* column = lines_->layout();
    // The cast depends on setLines() putting nothing but Labels into this column.
    for (int i = 0; i < column->count(); ++i) out.push_back(static_cast<Label*>(column->itemAt(i)->widget())->text());
    return out;
}

HealthPage::HealthPage(AppModel& model, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::health), pageHeader(Page::health),
                   {.subtitle = qs(HealthPresenter::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      cards_({.key = [](const HealthPresenter::Card& c) { return c.id; },
              .make =
                  [this](const HealthPresenter::Card& c) {
                      auto* card = new HealthCard(c, this);
                      connect(card, &HealthCard::clicked, this, [this, card] {
                          // The destination is read at the moment of the click, so a card changed
                          // by setCard() leads to its current page.
                          if (card->card().destination) model_.navigation().setSelectedPage(*card->card().destination);
                      });
                      addCard(card);
                      return card;
                  },
              .update = [](HealthCard& card, const HealthPresenter::Card& c) { card.setCard(c); },
              .remove =
                  [this](HealthCard* card) {
                      // Taken out of the grid at once, because deleteLater() destroys the card
                      // only when control is back in the event loop; until then it would still
                      // hold its place. The delay also keeps a card alive while one of its own
                      // signals is being handled.
                      grid()->removeWidget(card);
                      card->deleteLater();
                  }}) {
    evaluating_ = new Label(qs(HealthPresenter::kEvaluating), Theme::font(TextStyle::body), Foreground::secondary, this);
    addCard(evaluating_, CardSpan::full);
    // Two signals, because refresh() reads both the categories and the first-sample flag.
    refreshOn(&model_, &AppModel::healthChanged);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
}

// isHidden() tells the label's own state, so the answer holds while the page is off screen, when
// isVisible() would be false.
bool HealthPage::isEvaluating() const { return !evaluating_->isHidden(); }

void HealthPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const auto view = HealthPresenter::present(model_.health());
    evaluating_->setVisible(view.evaluating);
    cards_.sync(view.cards); // another set or order of categories rebuilds the grid in the evaluator's order
}

} // namespace quillmere

#include "moc_HealthPage.cpp"
