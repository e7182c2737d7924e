/*
 * Declares the devices page and the card it shows for one device. The page holds its cards in a
 * keyed collection and hands each the presenter's data through setCard(), so a widget stays with
 * its device from one snapshot to the next. The read-only accessors expose what is currently
 * shown.
 */
#pragma once

#include <vector>

#include "DesignSystem/Card.h"
#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Devices/DevicesPresenter.h"

class QHBoxLayout;

namespace quillmere {

class AppModel;
class EmptyState;
class Label;
class UnavailableNote;
class UsageBar;

// A paired Bluetooth device: its connection state, battery bar and level, and the stat line.
class DeviceCard : public Card {
    Q_OBJECT
public:
    explicit DeviceCard(const DevicesPresenter::Card& card, QWidget* parent = nullptr);
    void setCard(const DevicesPresenter::Card& card);
    const DevicesPresenter::Card& card() const { return card_; }
    Label* stateLabel() const { return state_; }
    Label* batteryLabel() const { return batteryText_; }
    UsageBar* batteryBar() const { return bar_; }
    bool showsNote() const;
    std::vector<std::pair<QString, QString>> stats() const;

private:
    // Takes the ready-made state label, which both the Card base and state_ need.
    DeviceCard(const DevicesPresenter::Card& card, Label* state, QWidget* parent);
    void setStats(const std::vector<DevicesPresenter::Stat>& stats);

    // The data last applied; setCard() compares against it to skip needless work.
    DevicesPresenter::Card card_;
    Label* state_ = nullptr;
    // Holds the bar and its text, so that both hide together.
    QWidget* battery_ = nullptr;
    UsageBar* bar_ = nullptr;
    Label* batteryText_ = nullptr;
    UnavailableNote* note_ = nullptr;
    QWidget* statsRow_ = nullptr;
    QHBoxLayout* statsLine_ = nullptr;
};

// The paired Bluetooth devices of the latest snapshot as cards, connected ones first.
class DevicesPage : public PageScaffold {
    Q_OBJECT
public:
    explicit DevicesPage(AppModel& model, QWidget* parent = nullptr);

    // A pointer may end with the next refresh, when its device is gone.
    const std::vector<DeviceCard*>& cards() const { return cards_.widgets(); }
    bool showsEmptyState() const;

protected:
    void refresh() override;

private:
    AppModel& model_;
    EmptyState* empty_ = nullptr;
    KeyedWidgets<DevicesPresenter::Card, DeviceCard> cards_;
};

} // namespace quillmere
