#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace quillmere {

class UpdateChecker;

// The sidebar's "Update … available" row with its "Get" button; hidden while no newer release
// is known, and without "Get" while the release names no acceptable download.
class UpdateBadge : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBadge(UpdateChecker& checker, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyColours();
    void elide();

    UpdateChecker& checker_;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QToolButton* get_ = nullptr;
    QString fullText_;
};

} // namespace quillmere
