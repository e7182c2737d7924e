#include "Features/Health/HealthPage.h"

#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

HealthCard::HealthCard(const HealthPresenter::Card& card, QWidget* parent)
    : Card(qs(card.title), card.symbol, new StatusBadge(qs(card.badge), card.status), false, parent), card_(card) {
    badge_ = findChild<StatusBadge*>();
    click_ = Clickable::attach(this);
    click_->setEnabled(card.destination.has_value());
    connect(click_, &Clickable::clicked, this, &HealthCard::clicked);
    lines_ = new QWidget(this);
    auto* column = new QVBoxLayout(lines_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    addContent(lines_);
    for (const auto& line : card.lines) {
        auto* label = new Label(qs(line), Theme::font(TextStyle::callout), Foreground::secondary, lines_);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    setAccessibleName(qs(card.title) + QStringLiteral(", ") + qs(card.badge));
}

void HealthCard::setCard(const HealthPresenter::Card& card) {
    if (card == card_) return;
    setTitle(qs(card.title));
    badge_->setStatus(qs(card.badge), card.status);
    auto* column = static_cast<QVBoxLayout*>(lines_->layout());
    // Lines are kept in place and only added or removed at the end.
    while (column->count() > static_cast<int>(card.lines.size())) {
        QLayoutItem* item = column->takeAt(column->count() - 1);
        delete item->widget();
        delete item;
    }
    for (size_t i = 0; i < card.lines.size(); ++i) {
        if (static_cast<int>(i) < column->count()) {
            static_cast<Label*>(column->itemAt(static_cast<int>(i))->widget())->setTextIfChanged(qs(card.lines[i]));
        } else {
            auto* label = new Label(qs(card.lines[i]), Theme::font(TextStyle::callout), Foreground::secondary, lines_);
            label->setWordWrap(true);
            column->addWidget(label);
        }
    }
    click_->setEnabled(card.destination.has_value());
    setAccessibleName(qs(card.title) + QStringLiteral(", ") + qs(card.badge));
    card_ = card;
}

std::vector<QString> HealthCard::lines() const {
    std::vector<QString> out;
    const QLayout* column = lines_->layout();
    for (int i = 0; i < column->count(); ++i) out.push_back(static_cast<Label*>(column->itemAt(i)->widget())->text());
    return out;
}

HealthPage::HealthPage(AppModel& model, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::health), pageHeader(Page::health),
                   {.subtitle = qs(HealthPresenter::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model) {
    evaluating_ = new Label(qs(HealthPresenter::kEvaluating), Theme::font(TextStyle::body), Foreground::secondary, this);
    addCard(evaluating_, CardSpan::full);
    connect(&model_, &AppModel::healthChanged, this, &HealthPage::refresh);
    connect(&model_, &AppModel::hasFirstSampleChanged, this, &HealthPage::refresh);
    refresh();
}

bool HealthPage::isEvaluating() const { return !evaluating_->isHidden(); }

void HealthPage::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    if (stale_) refresh();
}

void HealthPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    if (!isVisible() && !cards_.empty()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    auto view = HealthPresenter::present(model_.health());
    evaluating_->setVisible(view.evaluating);
    std::vector<std::string> ids, shownIds;
    for (const auto& c : view.cards) ids.push_back(c.id);
    for (const auto* c : cards_) shownIds.push_back(c->card().id);
    if (ids == shownIds) {
        for (size_t i = 0; i < cards_.size(); ++i) cards_[i]->setCard(view.cards[i]);
    } else {
        // Another set or order of categories: the grid is rebuilt in the evaluator's order.
        for (HealthCard* c : cards_) {
            grid()->removeWidget(c);
            c->deleteLater();
        }
        cards_.clear();
        for (const auto& c : view.cards) {
            auto* card = new HealthCard(c, this);
            connect(card, &HealthCard::clicked, this, [this, card] {
                if (card->card().destination) model_.navigation().setSelectedPage(*card->card().destination);
            });
            addCard(card);
            cards_.push_back(card);
        }
    }
}

} // namespace quillmere
