#pragma once

#include <QLineEdit>

namespace quillmere {

// A one-line text field with a rounded border drawn from Theme, for names and numbers the user
// types (the search box has its own capsule). Plain QLineEdit behaviour otherwise:
//
//   auto* name = new TextField(QStringLiteral("Session name (optional)"), this);
//   name->setFixedWidth(260);
//   connect(name, &QLineEdit::returnPressed, this, [this] { ... });
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(const QString& placeholder = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restyle();
};

} // namespace quillmere
