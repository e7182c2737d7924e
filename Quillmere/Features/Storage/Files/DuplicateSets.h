#pragma once

#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QWidget>

#include "Features/Storage/Files/LargeFilesPresenter.h"

class QVBoxLayout;

namespace quillmere {

class Button;
class FileRowList;
class EmptyState;
class Label;

// The duplicate sets: "N sets · X reclaimable" with Select Extra Copies and Deselect All, then
// every listed set with its header and copies, unpaged. Ticks and removals go to the host.
class DuplicateSets : public QWidget {
    Q_OBJECT
public:
    explicit DuplicateSets(QDBusConnection bus, QWidget* parent = nullptr);

    void setView(const LargeFilesPresenter::DuplicatesView& view, const std::set<std::string>& selection);
    Label* header() const { return header_; }
    Button* selectExtraButton() const { return selectExtra_; }
    Button* deselectButton() const { return deselect_; }
    // The copies' lists, one per set.
    const std::vector<FileRowList*>& lists() const { return lists_; }

signals:
    void selectExtraChosen();
    void deselectAllChosen();
    void toggleRequested(const QString& path);
    void removeRequested(const QString& path);

private:
    QDBusConnection bus_;
    std::vector<LargeFilesPresenter::DuplicateGroupView> groups_; // as built, without selection
    Label* header_ = nullptr;
    Button* selectExtra_ = nullptr;
    Button* deselect_ = nullptr;
    EmptyState* empty_ = nullptr;
    QWidget* sets_ = nullptr;
    QVBoxLayout* setsLayout_ = nullptr;
    std::vector<FileRowList*> lists_;
};

} // namespace quillmere
