#pragma once

#include <vector>

#include "DesignSystem/Card.h"
#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Health/HealthPresenter.h"

namespace quillmere {

class AppModel;
class Clickable;
class Label;
class StatusBadge;

// A health category as a card that opens the page behind it.
class HealthCard : public Card {
    Q_OBJECT
public:
    explicit HealthCard(const HealthPresenter::Card& card, QWidget* parent = nullptr);
    void setCard(const HealthPresenter::Card& card);
    const HealthPresenter::Card& card() const { return card_; }
    std::vector<QString> lines() const;

signals:
    void clicked();

private:
    void setLines(const std::vector<std::string>& lines);

    HealthPresenter::Card card_;
    Clickable* click_ = nullptr;
    StatusBadge* badge_ = nullptr;
    QWidget* lines_ = nullptr;
};

// Plain-language status of each part of the machine, one card per health category in the
// evaluator's order.
class HealthPage : public PageScaffold {
    Q_OBJECT
public:
    explicit HealthPage(AppModel& model, QWidget* parent = nullptr);

    const std::vector<HealthCard*>& cards() const { return cards_.widgets(); }
    bool isEvaluating() const;

protected:
    void refresh() override;

private:
    AppModel& model_;
    Label* evaluating_ = nullptr;
    KeyedWidgets<HealthPresenter::Card, HealthCard> cards_;
};

} // namespace quillmere
