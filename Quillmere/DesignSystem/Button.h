#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QPushButton>

class QMenu;

namespace quillmere {

// The push button of every page, popover and dialog, drawn from Theme in both schemes. Use it
// instead of a bare QPushButton or QToolButton:
//
//   auto* open = new Button(qs(P::kOpenProjects), Button::Role::secondary, this);
//   open->setControlSize(Button::Size::small);
//   connect(open, &Button::clicked, this, [this] { ... });
//
// Roles: `primary` is the one action a view leads with (accent fill, white text); `secondary`
// every other action (a faint fill); `destructive` an action that removes or stops something (red
// text, or a red fill when it is the default); `link` text alone in the accent colour ("View All",
// "Get"). A default button (QPushButton::setDefault) draws filled whatever its role. The title is
// plain text, an ampersand included (it marks no shortcut); an optional symbol stands before it
// (or after it with `trailingSymbol`).
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Role { primary, secondary, destructive, link };
    // `large` for the one action of an empty screen (a scan prompt, a first choice).
    enum class Size { regular, small, large };

    explicit Button(const QString& title, Role role = Role::secondary, QWidget* parent = nullptr);

    void setRole(Role role);
    Role role() const { return role_; }
    void setControlSize(Size size);
    Size controlSize() const { return size_; }
    // A symbol name of the design system's table; empty removes it.
    void setSymbol(std::string symbol, bool trailingSymbol = false);
    // At least this wide, so a row of buttons can share one width.
    void setMinimumButtonWidth(int width);
    // An unfilled button that holds a choice (a picker) shows the edge of a control at rest, so
    // it is seen as one on a card of its own white.
    void setOutlined(bool outlined);
    // A click opens `menu` under the button, which a screen reader hears as a button with a popup,
    // expanded while the menu shows. The menu may fill itself as it is about to show.
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const;

    // The colours the button paints with now: its fill (transparent for a link) and its text.
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool filled() const;
    int controlHeight() const;

    Role role_;
    Size size_ = Size::regular;
    std::string symbol_;
    bool trailingSymbol_ = false;
    bool outlined_ = false;
    int minimumWidth_ = 0;
    bool hovered_ = false;
    bool keyboardFocus_ = false; // the ring shows only for focus the keyboard moved here
    QPointer<QMenu> popupMenu_;
};

} // namespace quillmere
