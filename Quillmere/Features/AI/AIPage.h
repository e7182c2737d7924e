#pragma once

#include <vector>

#include "DesignSystem/Card.h"
#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/AI/AIPresenter.h"

namespace quillmere {

class AppModel;
class Button;
class Confirmer;
class EmptyState;
class Label;
class StatGrid;

// A local AI runtime: its six figures and "Stop…" while its process is listed.
class AICard : public Card {
    Q_OBJECT
public:
    explicit AICard(const AIPresenter::Card& card, QWidget* parent = nullptr);
    void setCard(const AIPresenter::Card& card);
    const AIPresenter::Card& card() const { return card_; }
    Label* processLabel() const { return process_; }
    StatGrid* stats() const { return stats_; }
    Button* stopButton() const { return stop_; }

signals:
    void stopRequested(int32_t pid);

private:
    AICard(const AIPresenter::Card& card, Label* process, QWidget* parent);
    void fill(const AIPresenter::Card& card);

    AIPresenter::Card card_;
    Label* process_ = nullptr;
    StatGrid* stats_ = nullptr;
    Button* stop_ = nullptr;
};

// One card per local AI runtime process of the snapshot, kept by pid; the page asks no server
// itself.
class AIPage : public PageScaffold {
    Q_OBJECT
public:
    // `confirmer`: asks before a signal; the application's dialog when null.
    explicit AIPage(AppModel& model, QWidget* parent = nullptr, Confirmer* confirmer = nullptr);

    bool showsEmptyState() const;
    const std::vector<AICard*>& cards() const { return cards_.widgets(); }

protected:
    void refresh() override;

private:
    void stop(int32_t pid);

    AppModel& model_;
    Confirmer& confirmer_;
    EmptyState* empty_ = nullptr;
    KeyedWidgets<AIPresenter::Card, AICard> cards_;
};

} // namespace quillmere
