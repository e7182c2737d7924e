#pragma once

#include <QWidget>

namespace quillmere {

class Label;

// A name (callout, medium weight) above a detail line (caption, secondary), both plain text on
// one line each, cut with an ellipsis when the row is narrow: the leading column of the
// developer pages' rows.
class TwoLineText : public QWidget {
    Q_OBJECT
public:
    TwoLineText(const QString& title, const QString& detail, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& detail);
    Label* titleLabel() const { return title_; }
    Label* detailLabel() const { return detail_; }

private:
    Label* title_ = nullptr;
    Label* detail_ = nullptr;
};

} // namespace quillmere
