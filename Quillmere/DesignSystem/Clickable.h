#pragma once

#include <functional>

#include <QObject>
#include <QPointF>

class QWidget;

namespace quillmere {

// Makes any widget act as a button: a left click that starts and ends inside its shape, or Space
// or Return while it has the keyboard focus, emits clicked(). It gives the widget a pointing hand
// and tab focus, and repaints it when the focus comes and goes so it can draw a focus ring.
class Clickable : public QObject {
    Q_OBJECT
public:
    using Hit = std::function<bool(const QPointF&)>;
    // Lives as the widget's child; without `hit` the whole rectangle counts.
    static Clickable* attach(QWidget* widget, Hit hit = {});
    // A widget whose click does nothing shows it: no pointing hand, no tab stop.
    void setEnabled(bool enabled);

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Clickable(QWidget* widget, Hit hit);

    QWidget* widget_;
    Hit hit_;
    bool pressed_ = false;
};

} // namespace quillmere
