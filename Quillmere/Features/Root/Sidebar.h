#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QWidget>

#include "App/Page.h"
#include "Utilities/Time.h"

class QLineEdit;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace quillmere {

class AppModel;
class Clickable;
class IconChip;
class Label;
class LogoLockup;
class SearchField;

// One page in the sidebar: its icon chip, title and, for the alerts page, the count of recent
// alerts. The whole row is the click target.
class SidebarRow : public QWidget {
    Q_OBJECT
public:
    SidebarRow(Page page, QWidget* parent = nullptr);

    Page page() const { return page_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setBadge(int64_t badge);
    int64_t badge() const { return badge_; }
    QString badgeText() const;

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyColors();
    void describe();

    Page page_;
    Clickable* click_ = nullptr;
    bool selected_ = false;
    bool hovered_ = false;
    int64_t badge_ = 0;
    IconChip* chip_ = nullptr;
    Label* title_ = nullptr;
    Label* count_ = nullptr;
};

// The main window's navigation: a search box, the pages in their groups, the count of recent
// alerts on the alerts row and the update notice. Selecting a row selects its page; the selection
// follows the page shown, however it was chosen.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(AppModel& model, QWidget* parent = nullptr);

    QLineEdit* searchField() const;
    QToolButton* clearButton() const;
    QString query() const;
    void focusSearch();
    // The rows shown for the query, top down.
    const std::vector<SidebarRow*>& rows() const { return rows_; }
    SidebarRow* row(Page page) const;
    std::vector<QString> groupTitles() const;
    bool showsLogo() const;
    // The wall clock the alert count is measured against (tests set their own).
    void setClock(std::function<Date()> clock);

signals:
    // Return in the search field opened the page it found.
    void openedBySearch();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void setTabStop(SidebarRow* stop);
    void updateSelection();
    void revealSelection();
    void updateBadge();

    AppModel& model_;
    std::function<Date()> clock_;
    SearchField* search_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    LogoLockup* logo_ = nullptr;
    std::vector<SidebarRow*> rows_;
    std::vector<Label*> headers_;
    QTimer* expiry_ = nullptr;
};

} // namespace quillmere
