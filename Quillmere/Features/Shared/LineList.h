#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QVariant>

#include "DesignSystem/Lists/KeyedRowsModel.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Tone.h"

namespace quillmere {

// One row of a metric card's list: an optional application icon, a title with an optional detail
// after it, a figure at the trailing end with an optional note before it, and optionally a bar and
// a footnote under them. Rows are kept by key across ticks.
struct ListLine {
    std::string id;
    std::optional<std::string> icon; // the application key whose icon leads the row
    std::string title;
    QFont::Weight weight = QFont::Normal;
    Foreground titleTone = Foreground::primary;
    std::optional<std::string> detail; // caption, secondary, after the title
    std::optional<std::string> note;   // caption, tertiary, before the figure
    std::string figure;
    Foreground figureTone = Foreground::secondary;
    std::optional<double> bar; // a share bar under the text
    Hue hue = Hue::blue;
    std::optional<std::string> footnote; // caption, tertiary, under the bar
    int rank = 0;                        // position in the presenter's order

    bool operator==(const ListLine&) const = default;

    const std::string& key() const { return id; }
    QVariant data(int column, int role) const;
    static int columnCount() { return 1; }
    static QVariant header(int) { return {}; }
};

// The rows of a card as a table without header or scrolling, as tall as its rows, in the
// presenter's order. Clickable lists light the row under the pointer and report its key.
class LineList final : public ListTable {
    Q_OBJECT
public:
    struct Style {
        int rowHeight = 40;
        bool clickable = false;
        int iconSize = 24;
        int barHeight = 4;
    };

    explicit LineList(Style style, QWidget* parent = nullptr);

    void setLines(std::vector<ListLine> lines);
    const std::vector<ListLine>& lines() const { return model_->rows(); }
    const ListLine* lineAt(const QModelIndex& index) const;
    const Style& style() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Style style_;
    KeyedRowsModel<ListLine>* model_ = nullptr;
};

} // namespace quillmere
