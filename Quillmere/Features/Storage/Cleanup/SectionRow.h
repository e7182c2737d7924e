#pragma once

#include <QDBusConnection>
#include <QWidget>

#include "Features/Storage/Cleanup/CleanupPresenter.h"

namespace quillmere {

class Button;
class Clickable;
class FileRowList;
class IconChip;
class Label;
class SafetyBadge;
class Spinner;

// One cleanup row: the tick box (selectable rows), the category's chip, name, safety badge and
// summary, then what its state offers (a spinner; Scan or Analyze Storage; the size, "Empty
// Trash…", the tool's button and the chevron). A click on the header of a ready row with items
// shows them as file rows, 25 at first. It lays out the presenter's Row and reports what the
// user chose; the tab carries it out on the model.
class SectionRow : public QWidget {
    Q_OBJECT
public:
    explicit SectionRow(QWidget* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus());

    void setRow(const CleanupPresenter::Row& row);
    const CleanupPresenter::Row& row() const { return row_; }

    QWidget* tickBox() const { return tick_; }
    Button* stateButton() const { return button_; }
    Button* emptyTrashButton() const { return emptyTrash_; }
    Button* toolButton() const { return tool_; }
    Button* moreButton() const { return more_; }
    QWidget* header() const { return header_; }
    Label* summaryLabel() const { return summary_; }
    Label* sizeLabel() const { return size_; }
    FileRowList* list() const { return list_; }
    bool isSpinning() const;

signals:
    void toggleAllChosen();
    void expandToggled();
    void showAllToggled();
    void scanChosen();
    void analyzeChosen();
    void emptyTrashChosen();
    void toolChosen();
    void itemToggled(const QString& path);
    void itemRemoveChosen(const QString& path);

private:
    CleanupPresenter::Row row_;
    bool shown_ = false;
    bool awaitingScan_ = false; // Scan pressed from the keyboard: the row takes it once the scan ends
    QWidget* header_ = nullptr;
    Clickable* headerClick_ = nullptr;
    QWidget* tick_ = nullptr;
    IconChip* chip_ = nullptr;
    Label* name_ = nullptr;
    SafetyBadge* badge_ = nullptr;
    Label* summary_ = nullptr;
    Spinner* spinner_ = nullptr;
    Button* button_ = nullptr;
    Label* size_ = nullptr;
    Button* emptyTrash_ = nullptr;
    Button* tool_ = nullptr;
    Spinner* toolSpinner_ = nullptr;
    QWidget* chevron_ = nullptr;
    QWidget* items_ = nullptr;
    FileRowList* list_ = nullptr;
    Button* more_ = nullptr;
};

// A hairline between rows of a card.
class RowDivider : public QWidget {
    Q_OBJECT
public:
    explicit RowDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmere
