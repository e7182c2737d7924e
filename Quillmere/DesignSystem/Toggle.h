#pragma once

#include <QAbstractButton>

namespace quillmere {

// An on/off switch drawn from Theme: an accent track with the knob at the right when on, a faint
// track with the knob at the left when off. The page puts its label beside it (a Label), so the
// switch itself holds no text:
//
//   auto* toggle = new Toggle(this);
//   toggle->setChecked(settings.includeSystemProcesses());
//   connect(toggle, &Toggle::toggled, this, [&settings](bool on) { ... });
//
// `toggled` (QAbstractButton's) fires for clicks, Space, and setChecked with a new value; use
// QSignalBlocker when setting it from the model if the page must not hear itself.
class Toggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit Toggle(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool keyboardFocus_ = false;
};

} // namespace quillmere
