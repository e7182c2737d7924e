#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "DesignSystem/CardGridMath.h"

class QVBoxLayout;

namespace quillmere {

class GlassPanel;
class Label;

// A titled glass panel for the card grid: an optional header line (title and trailing view) above
// the panel that holds the content. Wide cards take a row of their own.
class Card : public QWidget {
    Q_OBJECT
public:
    // `symbol` may be passed with the title; the card does not draw it. `trailing` shows only with
    // a title (it is reparented either way).
    Card(std::optional<QString> title, std::optional<std::string> symbol, QWidget* trailing, bool wide,
         QWidget* parent = nullptr);

    // Content goes top-down into the panel, 12 px apart.
    void addContent(QWidget* widget, int stretch = 0);
    void addContent(QLayout* layout, int stretch = 0);
    QVBoxLayout* contentLayout() const { return content_; }
    // The content takes the panel's whole height (for a card given a fixed height), instead of
    // sitting at its top.
    void setContentFillsHeight();

    // A card that opens something: a chevron at the end of its header, and its panel lights up
    // while the pointer is anywhere over the card. The page attaches the click (Clickable).
    void setOpensPage(bool opens);
    bool opensPage() const { return chevron_ != nullptr && !chevron_->isHidden(); }

    CardSpan span() const { return wide_ ? CardSpan::full : CardSpan::half; }
    bool hasHeader() const { return header_ != nullptr; }
    const std::optional<std::string>& symbol() const { return symbol_; }
    void setTitle(const QString& title);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<std::string> symbol_;
    bool wide_;
    QWidget* header_ = nullptr;
    Label* title_ = nullptr;
    QWidget* chevron_ = nullptr;
    GlassPanel* panel_ = nullptr;
    QVBoxLayout* inner_ = nullptr;
    QVBoxLayout* content_ = nullptr;
};

} // namespace quillmere
