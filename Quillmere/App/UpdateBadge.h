#pragma once

#include <QWidget>

class QLabel;

namespace quillmere {

class Button;
class Label;
class UpdateChecker;

// The sidebar's "Update … available" row with its "Get" button; hidden while no newer release
// is known, and without "Get" while the release names no acceptable download. The text wraps onto
// a second line in a narrow sidebar rather than lose the version.
class UpdateBadge : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBadge(UpdateChecker& checker, QWidget* parent = nullptr);

    Label* textLabel() const { return text_; }
    Button* getButton() const { return get_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void applyColours();

    UpdateChecker& checker_;
    QLabel* icon_ = nullptr;
    Label* text_ = nullptr;
    Button* get_ = nullptr;
};

} // namespace quillmere
