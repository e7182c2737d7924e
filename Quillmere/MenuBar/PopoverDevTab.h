#pragma once

#include <vector>

#include <QWidget>

#include "MenuBar/PopoverDevPresenter.h"
#include "MenuBar/StatusBarController.h"

class QVBoxLayout;

namespace quillmere {

class AppModel;
class Button;
class GlassPanel;
class Label;

// The popover's developer tab: running development servers and local AI runtimes, and a button
// to the projects page.
class PopoverDevTab final : public QWidget {
    Q_OBJECT
public:
    PopoverDevTab(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent = nullptr);

    void refresh();
    void restyle();
    const PopoverDevPresenter::View& shown() const { return shown_; }
    Button* projectsButton() const { return projects_; }

private:
    void rebuildLists(const PopoverDevPresenter::View& view);

    AppModel& model_;
    StatusBarController::ShowWindow showWindow_;
    PopoverDevPresenter::View shown_;
    bool filled_ = false;
    GlassPanel* card_ = nullptr; // the message (when nothing runs) and the projects button
    Label* nothing_ = nullptr;
    Button* projects_ = nullptr;
    QWidget* lists_ = nullptr; // headings and rows, laid out again when they change
    QVBoxLayout* listsLayout_ = nullptr;
};

} // namespace quillmere
