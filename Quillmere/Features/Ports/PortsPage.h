#pragma once

#include <vector>

#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Ports/PortsPresenter.h"

class QVBoxLayout;

namespace quillmere {

class AppModel;
class Button;
class Card;
class Confirmer;
class EmptyState;
class Label;
class StatusBadge;
class TwoLineText;

// A listening socket: port, protocol, owner and application, reach, and "Stop…" when the owner is
// known.
class PortRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit PortRowWidget(const PortsPresenter::Row& row, QWidget* parent = nullptr);
    void setRow(const PortsPresenter::Row& row);
    const PortsPresenter::Row& row() const { return row_; }
    Label* portLabel() const { return port_; }
    Label* protoLabel() const { return proto_; }
    TwoLineText* owner() const { return owner_; }
    StatusBadge* reachBadge() const { return badge_; }
    Label* addressLabel() const { return address_; }
    Button* stopButton() const { return stop_; }

signals:
    void stopRequested(const PortsPresenter::Row& row);

private:
    void fill(const PortsPresenter::Row& row);

    PortsPresenter::Row row_;
    Label* port_ = nullptr;
    Label* proto_ = nullptr;
    TwoLineText* owner_ = nullptr;
    StatusBadge* badge_ = nullptr;
    Label* address_ = nullptr;
    Button* stop_ = nullptr;
};

// Every listening socket of the snapshot in port order, in one card; rows are kept by the port's
// identity.
class PortsPage : public PageScaffold {
    Q_OBJECT
public:
    // `confirmer`: asks before a signal; the application's dialog when null.
    explicit PortsPage(AppModel& model, QWidget* parent = nullptr, Confirmer* confirmer = nullptr);

    const std::vector<PortRowWidget*>& rows() const { return rows_.widgets(); }
    EmptyState* nothingState() const { return nothing_; }
    Card* card() const { return card_; }

protected:
    void refresh() override;

private:
    void stop(const PortsPresenter::Row& row);

    AppModel& model_;
    Confirmer& confirmer_;
    Card* card_ = nullptr;
    EmptyState* nothing_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    KeyedWidgets<PortsPresenter::Row, PortRowWidget> rows_;
};

} // namespace quillmere
