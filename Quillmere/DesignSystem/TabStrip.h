#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QScrollArea>

namespace quillmere {

class TabStripButton;

// A page's tabs: each a symbol and a title, with an optional short badge ("1.2 GB"), in one row on
// a glass capsule; the chosen tab sits on a wash of the accent, its title in the accent. The row
// scrolls sideways without bars when the page is narrow. Switching views inside a card is a
// SegmentedControl's job, not this one's.
//
//   auto* tabs = new TabStrip({{QStringLiteral("General"), "gearshape.fill"}, {QStringLiteral("Data"), "externaldrive.fill"}}, this);
//   tabs->setCurrent(0);
//   connect(tabs, &TabStrip::chosen, this, [this](int index) { ... });
//
// `chosen` fires for every click of the user, also on the current tab, never for setCurrent.
class TabStrip : public QScrollArea {
    Q_OBJECT
public:
    struct Tab {
        QString title;
        std::string symbol;
        std::optional<QString> badge; // shown as given
        bool operator==(const Tab&) const = default;
    };

    explicit TabStrip(std::vector<Tab> tabs, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(tabs_.size()); }
    const Tab& tab(int index) const { return tabs_.at(static_cast<size_t>(index)); }
    int current() const { return current_; }
    void setCurrent(int index);
    void setBadge(int index, std::optional<QString> badge);
    // The button of a tab, for tests and keyboard focus.
    QAbstractButton* tabButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(int index);

private:
    class Row;
    void refresh();

    std::vector<Tab> tabs_;
    std::vector<TabStripButton*> capsules_;
    int current_ = -1;
};

// One tab of a TabStrip: a frameless button whose whole capsule takes clicks. Screen readers hear
// it as a page tab, selected when it is the strip's current one.
class TabStripButton : public QAbstractButton {
    Q_OBJECT
public:
    TabStripButton(TabStrip::Tab tab, QWidget* parent);

    void set(const TabStrip::Tab& tab, bool chosen);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int contentWidth(const QFontMetrics& title) const;
    void describe();

    TabStrip::Tab tab_;
    bool keyboardFocus_ = false;
};

} // namespace quillmere
