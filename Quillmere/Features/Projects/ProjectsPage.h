#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>

#include "DesignSystem/Card.h"
#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Projects/ProjectsPresenter.h"

class QVBoxLayout;

namespace quillmere {

class AppModel;
class Button;
class Confirmer;
class EmptyState;
class Label;
class StatGrid;
class StatusBadge;
class TwoLineText;

// A development server: name and activity, the idle badge (project rows only), memory, "Stop…".
class ServerRowWidget : public QWidget {
    Q_OBJECT
public:
    ServerRowWidget(const ProjectsPresenter::ServerRow& row, bool inProject, QWidget* parent = nullptr);
    void setRow(const ProjectsPresenter::ServerRow& row);
    const ProjectsPresenter::ServerRow& row() const { return row_; }
    TwoLineText* text() const { return text_; }
    StatusBadge* idleBadge() const { return idle_; }
    Label* memoryLabel() const { return memory_; }
    Button* stopButton() const { return stop_; }

signals:
    void stopRequested(int32_t pid);

private:
    ProjectsPresenter::ServerRow row_;
    TwoLineText* text_ = nullptr;
    StatusBadge* idle_ = nullptr;
    Label* memory_ = nullptr;
    Button* stop_ = nullptr;
};

// The rows of a list of servers, kept by pid, in a column of their own.
class ServerRows : public QWidget {
    Q_OBJECT
public:
    ServerRows(bool inProject, QWidget* parent = nullptr);
    // True when the rows were made anew (their Tab stops then stand last in the window's order).
    bool setRows(const std::vector<ProjectsPresenter::ServerRow>& rows);
    const std::vector<ServerRowWidget*>& rows() const { return rows_.widgets(); }

signals:
    void stopRequested(int32_t pid);

private:
    QVBoxLayout* column_ = nullptr;
    KeyedWidgets<ProjectsPresenter::ServerRow, ServerRowWidget> rows_;
};

// One project: its figures, folder, servers, and "Show in Files" / "Stop all servers…".
class ProjectCardWidget : public Card {
    Q_OBJECT
public:
    explicit ProjectCardWidget(const ProjectsPresenter::ProjectCard& card, QWidget* parent = nullptr);
    void setCard(const ProjectsPresenter::ProjectCard& card);
    const ProjectsPresenter::ProjectCard& card() const { return card_; }
    StatGrid* stats() const { return stats_; }
    Label* kindsLabel() const { return kinds_; }
    Label* pathLabel() const { return path_; }
    ServerRows* servers() const { return servers_; }
    Button* showInFilesButton() const { return showInFiles_; }
    Button* stopAllButton() const { return stopAll_; }

signals:
    void stopRequested(int32_t pid);
    void showInFilesRequested();
    void stopAllRequested();

private:
    ProjectCardWidget(const ProjectsPresenter::ProjectCard& card, Label* kinds, QWidget* parent);
    void fill(const ProjectsPresenter::ProjectCard& card);

    ProjectsPresenter::ProjectCard card_;
    Label* kinds_ = nullptr;
    StatGrid* stats_ = nullptr;
    Label* path_ = nullptr;
    ServerRows* servers_ = nullptr;
    Button* showInFiles_ = nullptr;
    Button* stopAll_ = nullptr;
};

// A container: name and image, its ports and status. No actions.
class ContainerRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit ContainerRowWidget(const ProjectsPresenter::ContainerRow& row, QWidget* parent = nullptr);
    void setRow(const ProjectsPresenter::ContainerRow& row);
    TwoLineText* text() const { return text_; }
    Label* portsLabel() const { return ports_; }
    Label* statusLabel() const { return status_; }

private:
    TwoLineText* text_ = nullptr;
    Label* ports_ = nullptr;
    Label* status_ = nullptr;
};

// What the projects page acts through; each left empty is the application's own.
struct ProjectsPageActions {
    Confirmer* confirmer = nullptr;     // asks before a signal: the dialog
    std::optional<QDBusConnection> bus; // where the file manager is asked to show a folder
};

// The projects that running development processes work in, then the servers outside every
// project, then the container engine's containers while it answers. Cards and rows are kept by
// project key, pid and container id.
class ProjectsPage : public PageScaffold {
    Q_OBJECT
public:
    using Actions = ProjectsPageActions;

    explicit ProjectsPage(AppModel& model, QWidget* parent = nullptr, Actions actions = {});

    bool showsEmptyState() const;
    const std::vector<ProjectCardWidget*>& projectCards() const { return projects_.widgets(); }
    Card* othersCard() const { return othersCard_; }
    ServerRows* others() const { return others_; }
    Card* containersCard() const { return containersCard_; }
    EmptyState* noContainersState() const { return noContainers_; }
    const std::vector<ContainerRowWidget*>& containerRows() const { return containers_.widgets(); }

protected:
    void refresh() override;

private:
    void stopServer(const std::string& projectKey, int32_t pid);
    void stopOtherServer(int32_t pid);
    void stopAll(const std::string& projectKey);
    void showInFiles(const std::string& projectKey);
    void keepTrailingCardsLast();

    AppModel& model_;
    Confirmer& confirmer_;
    std::optional<QDBusConnection> bus_;
    EmptyState* empty_ = nullptr;
    KeyedWidgets<ProjectsPresenter::ProjectCard, ProjectCardWidget> projects_;
    Card* othersCard_ = nullptr;
    ServerRows* others_ = nullptr;
    Card* containersCard_ = nullptr;
    EmptyState* noContainers_ = nullptr;
    QVBoxLayout* containerColumn_ = nullptr;
    KeyedWidgets<ProjectsPresenter::ContainerRow, ContainerRowWidget> containers_;
};

} // namespace quillmere
