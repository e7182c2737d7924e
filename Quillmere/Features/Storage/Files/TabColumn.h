#pragma once

#include <optional>
#include <string>

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace quillmere {

class Button;
class Label;

// The scrolling column a files tab lays its blocks in: 12 px apart, 80 px free below the last so
// the rows can scroll above the selection bar, the quiet scroller; a Tab stop heard as `name`
// while it scrolls.
class TabColumn : public QWidget {
    Q_OBJECT
public:
    explicit TabColumn(const QString& name, QWidget* parent = nullptr);

    void add(QWidget* block, Qt::Alignment alignment = {});
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};

// The line over a list: "N items · size" in caption, and the "Select All" / "Deselect All" link
// while there are rows.
class ListCountRow : public QWidget {
    Q_OBJECT
public:
    explicit ListCountRow(QWidget* parent = nullptr);

    void setTexts(const std::string& summary, const std::optional<std::string>& selectAll);
    Label* summaryLabel() const { return summary_; }
    Button* selectAllButton() const { return selectAll_; }

signals:
    void selectAllChosen(); // the button said "Select All"
    void deselectAllChosen();

private:
    Label* summary_ = nullptr;
    Button* selectAll_ = nullptr;
    bool selects_ = true;
};

} // namespace quillmere
