/*
 * Declares the card that shows one stored recording and the row it uses for an application. The
 * card is filled as a whole through setView, and its accessors expose the view and widgets it
 * holds. Child widgets are held as plain pointers and belong to their Qt parents.
 */
#pragma once

#include "DesignSystem/Card.h"
#include "DesignSystem/KeyedWidgets.h"
#include "Features/Sessions/SessionDetailPresenter.h"

namespace quillmere {

class AppIcon;
class Label;
class StatGrid;

// One application of a session: its icon, name and processor time with peak memory.
class SessionAppRow : public QWidget {
    Q_OBJECT
public:
    explicit SessionAppRow(const SessionDetailPresenter::AppLine& line, QWidget* parent = nullptr);
    // Replaces the whole content of the row, so one widget can serve successive views.
    void setLine(const SessionDetailPresenter::AppLine& line);
    Label* nameLabel() const { return name_; }
    Label* figureLabel() const { return figure_; }

private:
    AppIcon* icon_ = nullptr;
    Label* name_ = nullptr;
    Label* figure_ = nullptr;
};

// The summary of one stored recording, across the page's whole width.
class SessionDetailCard : public Card {
    Q_OBJECT
public:
    explicit SessionDetailCard(QWidget* parent = nullptr);

    void setView(const SessionDetailPresenter::View& view);
    const SessionDetailPresenter::View& view() const { return view_; }
    StatGrid* stats() const { return stats_; }
    const std::vector<SessionAppRow*>& appRows() const { return apps_.widgets(); }
    Label* launchedLabel() const { return launched_; }
    Label* quitLabel() const { return quit_; }

private:
    SessionDetailPresenter::View view_;
    StatGrid* stats_ = nullptr;
    QWidget* appColumn_ = nullptr;
    Label* launched_ = nullptr;
    Label* quit_ = nullptr;
    // Matches rows to lines by the application key. Its callbacks capture the card and add to
    // appColumn_, so that column must exist before the first sync.
    KeyedWidgets<SessionDetailPresenter::AppLine, SessionAppRow> apps_;
};

} // namespace quillmere
