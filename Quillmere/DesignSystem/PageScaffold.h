#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "DesignSystem/CardGridMath.h"
#include "DesignSystem/Tone.h"

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace quillmere {

class Card;
class CardGridLayout;
class Label;
class PageRegistry;

// What the page frame shows in its header: the page's title, symbol and tile colour.
struct PageHeader {
    QString title;
    std::string symbol;
    Hue tile = Hue::blue;
};

struct PageOptions {
    std::optional<QString> subtitle;
    double gridMinimum = 400; // the card grid's minimum column
    bool fitsWindow = false;  // content fills the window: no grid, no scrolling
};

// The frame of every main-window page: a fixed header (icon chip, title, accessory), an optional
// one-line subtitle, and a scrolling card grid or content that fills the window. While shown it
// registers the page's sampling keys; minimising leaves them registered (the window's own
// visibility tells the engine), so every registration is balanced by one unregistration.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    PageScaffold(PageRegistry* registry, std::vector<std::string> keys, PageHeader header, PageOptions options = {},
                 QWidget* parent = nullptr);
    ~PageScaffold() override;

    void setAccessory(QWidget* accessory);
    void setSubtitle(const std::optional<QString>& subtitle);
    // Scrolling pages: cards go into the grid.
    void addCard(Card* card);
    void addCard(QWidget* widget, CardSpan span);
    // Pages that fit the window: the one content widget, given all the room below the header.
    void setContent(QWidget* content);
    // Until the first sample, scrolling pages say so above their cards; pages that fit the window
    // say so instead of their content.
    void setHasFirstSample(bool has);

    bool isRegistered() const { return registered_; }
    bool fitsWindow() const { return options_.fitsWindow; }
    CardGridLayout* grid() const { return grid_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* measuringLine() const { return measuring_; }
    Label* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void registerKeys();
    void unregisterKeys();

    PageRegistry* registry_;
    std::vector<std::string> keys_;
    PageOptions options_;
    bool registered_ = false;
    QHBoxLayout* header_ = nullptr;
    QWidget* accessory_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    Label* subtitle_ = nullptr;
    QWidget* measuring_ = nullptr;
    CardGridLayout* grid_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    bool waiting_ = false;
};

} // namespace quillmere
