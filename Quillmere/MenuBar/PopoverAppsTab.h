#pragma once

#include <vector>

#include <QWidget>

#include "MenuBar/PopoverAppsPresenter.h"
#include "MenuBar/StatusBarController.h"

namespace quillmere {

class AppModel;
class AppShareRow;
class Clickable;
class Label;

// The popover's applications tab: the six using the most memory and the six using the most CPU;
// a row opens its application in the main window.
class PopoverAppsTab final : public QWidget {
    Q_OBJECT
public:
    PopoverAppsTab(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent = nullptr);

    void refresh();
    void restyle();
    const PopoverAppsPresenter::View& shown() const { return shown_; }

private:
    struct Row {
        QWidget* area = nullptr;
        Clickable* click = nullptr;
        AppShareRow* content = nullptr;
        std::string key;
    };
    std::vector<Row> makeRows(QLayout* layout);
    void fill(std::vector<Row>& rows, const std::vector<PopoverAppsPresenter::AppRow>& data);
    void open(const std::string& key);

    AppModel& model_;
    StatusBarController::ShowWindow showWindow_;
    PopoverAppsPresenter::View shown_;
    bool filled_ = false;
    std::vector<Row> memory_;
    std::vector<Row> cpu_;
    Label* collecting_ = nullptr;
};

} // namespace quillmere
