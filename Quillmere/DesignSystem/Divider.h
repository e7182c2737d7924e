#pragma once

#include <QWidget>

namespace quillmere {

// A hairline between rows or sets inside a card, in the scheme's faint foreground.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmere
