#pragma once

#include <QObject>

class QWidget;

namespace quillmere {

// Makes a whole widget a button: a press and a release inside it (or inside a child that does not
// take the mouse) is a click. Rows of the popover are buttons this way, surface and all.
class ClickArea final : public QObject {
    Q_OBJECT
public:
    explicit ClickArea(QWidget* widget);

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    bool pressed_ = false;
};

} // namespace quillmere
