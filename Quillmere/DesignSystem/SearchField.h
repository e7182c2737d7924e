#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace quillmere {

// A one-line search box on a capsule: a magnifying glass, the text, and a clear button while there
// is text. The sidebar's search and every page's filter use it:
//
//   auto* search = new SearchField(QStringLiteral("Search"), this);
//   connect(search, &SearchField::textChanged, this, [this](const QString& query) { ... });
//
// The query is whatever the user typed, untrimmed; the page decides how it matches.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(const QString& placeholder = QStringLiteral("Search"), QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void clear();
    // Moves the keyboard focus into the field and selects its text.
    void focusField();

    QLineEdit* lineEdit() const { return field_; }
    QToolButton* clearButton() const { return clear_; }

    QSize sizeHint() const override;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* glass_ = nullptr;
    QLineEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
};

} // namespace quillmere
