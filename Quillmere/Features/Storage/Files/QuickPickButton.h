#pragma once

#include <QWidget>

#include "Features/Storage/Files/FolderTabPresenter.h"

class QLabel;

namespace quillmere {

class Label;
class SurfaceButton;

// One quick pick of a folder tab: a capsule holding the symbol, the title and the matching files'
// size, its tooltip saying what it selects.
class QuickPickButton : public QWidget {
    Q_OBJECT
public:
    explicit QuickPickButton(QWidget* parent = nullptr);

    void setPick(const FolderTabPresenter::QuickPick& pick);
    const FolderTabPresenter::QuickPick& pick() const { return pick_; }
    SurfaceButton* button() const { return button_; }

signals:
    void clicked();

private:
    FolderTabPresenter::QuickPick pick_;
    SurfaceButton* button_ = nullptr;
    QLabel* symbol_ = nullptr;
    Label* title_ = nullptr;
    Label* sum_ = nullptr;
};

} // namespace quillmere
