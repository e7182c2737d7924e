#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace quillmere {

// A small window of information that opens under a button and closes at a click outside it, as
// a popover does: a rounded glass panel that stays within the anchor's window from side to side.
// It holds one content widget of a fixed width, as tall as its text needs; the owner may replace
// the content while it is open. Opening, it takes the keyboard focus, so a screen reader reads it.
class AnchoredPopup : public QWidget {
    Q_OBJECT
public:
    explicit AnchoredPopup(QWidget* anchor);

    // Takes ownership; the previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Under the anchor (above it when the screen has no room below), inside the anchor's window
    // from side to side, and on the screen.
    void open();
    // The anchor's click: closes an open popup, else opens it with the content made now; a click
    // that has just closed it (by landing outside it, on the anchor) does not reopen it.
    void toggle(const std::function<QWidget*()>& content);
    // True for a moment after a click outside closed it: that click must not reopen it at once.
    bool justClosed() const;
    // Where the popup goes for an anchor rectangle and a popup size on a screen area, kept between
    // the window's sides when a window is given (all global).
    static QPoint place(const QRect& anchor, const QSize& size, const QRect& screen, int gap = 6,
                        const QRect& window = {});
    static constexpr double kRadius = 12;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fit();
    void takeFocus();

    QPointer<QWidget> anchor_;
    QWidget* content_ = nullptr;
    QElapsedTimer closedAt_;
    bool fromKeyboard_ = false; // opened while its anchor had the keyboard focus
    QPixmap behind_; // what the screen showed where the popup opens (X11)
};

} // namespace quillmere
