#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace quillmere {

// A one-line search box on a washed capsule: a magnifying glass, the text, and a clear button while
// there is text. The sidebar's search and every page's filter use it:
//
//   auto* search = new SearchField(QStringLiteral("Search"), this);
//   connect(search, &SearchField::textChanged, this, [this](const QString& query) { ... });
//
// At rest it shows the text field's 3:1 edge unless its look says otherwise; with the focus, the
// accent edge always. The query is whatever the user typed, untrimmed; the page decides how it
// matches.
class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(const QString& placeholder = QStringLiteral("Search"), QWidget* parent = nullptr);

    struct Look {
        double radius = -1;     // the corners; negative: a capsule
        double wash = 0.08;     // the primary colour's opacity over what it stands on
        bool edgeAtRest = true; // the text field's edge while the focus is elsewhere
        int paddingX = 9;
        bool operator==(const Look&) const = default;
    };
    void setLook(const Look& look);
    const Look& look() const { return look_; }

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
    Look look_;
};

} // namespace quillmere
