/*
 * Builds the application's dialogs and turns the way they close into an answer. The ConfirmDialog
 * constructor lays out the mark, the texts and one button for each entry of the request; clicking
 * a cancel button rejects and leaves answer_ empty, while any other stores its index and accepts.
 * Return goes through the same click handlers, so answer_ is written in one place. DialogConfirmer
 * and runAlert run a dialog held on the stack and read its answer after FocusHandOff::exec
 * returns, whereas about() hands back a heap dialog that has not been shown yet.
 */
#include "DesignSystem/ConfirmDialog.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kMark = 52;
constexpr int kTextWidth = 380;
constexpr int kMinimumButtonWidth = 88;

// The product's mark; a warning carries an amber badge at its lower right.
class DialogMark final : public QWidget {
public:
    DialogMark(bool warning, QWidget* parent) : QWidget(parent), warning_(warning) {
        setFixedSize(kMark, kMark);
        // The colours are looked up during painting, so a repaint is all a theme change needs.
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        LogoMark::paint(p, QRectF(2, 2, 44, 44));
        if (!warning_) return;
        // With a mark of 52 the badge covers 28 to 52 on both axes and overlaps the logo, which
        // ends at 46.
        const QRectF badge(kMark - 24, kMark - 24, 24, 24);
        p.setPen(Qt::NoPen);
        // A disc in the window's colour hides the logo beneath, so the triangle stands clear of
        // it.
        p.setBrush(Theme::windowColor(Theme::shared().isDark()));
        p.drawEllipse(badge);
        const QPixmap triangle = Symbols::pixmap("exclamationmark.triangle.fill", Theme::shared().figure(Hues::elevated), 18,
                                                 devicePixelRatioF());
        p.drawPixmap(QPointF(badge.left() + 3, badge.top() + 2), triangle);
    }

private:
    bool warning_;
};

Label* textLabel(const std::string& text, const QFont& font, Foreground foreground, const char* name, QWidget* parent) {
    auto* label = new Label(qs(text), font, foreground, parent); // plain text: names come from outside
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A fixed width lets the wrapped text settle its height, which the dialog's own fixed size is
    // computed from.
    label->setFixedWidth(kTextWidth);
    // A hidden label takes no room or spacing in the layout, so a request without informative text
    // leaves no gap.
    label->setVisible(!text.empty());
    return label;
}

} // namespace

ConfirmDialog::ConfirmDialog(const ConfirmRequest& request, QWidget* parent, DialogOptions options)
    : QDialog(parent), request_(request) {
    PressKeys::guardHeldKeys(); // only a key pressed while the question shows answers it
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Quillmere")
                                                                     : QApplication::applicationDisplayName());
    if (options.floating) setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(18);
    // Given content replaces the mark and both texts: the request's message and informative are
    // not shown then.
    if (options.content) {
        options.content->setParent(this);
        layout->addWidget(options.content);
    } else {
        auto* body = new QHBoxLayout;
        body->setSpacing(16);
        body->addWidget(new DialogMark(request.style == ConfirmStyle::warning, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(8);
        texts->addWidget(textLabel(request.message, Theme::systemFont(14, QFont::Bold), Foreground::primary, "message", this));
        texts->addWidget(textLabel(request.informative, Theme::font(TextStyle::body), Foreground::primary, "informative", this));
        texts->addStretch(1);
        body->addLayout(texts, 1);
        layout->addLayout(body);
    }

    // Right to left: the first button at the right edge, then the rest, the cancel button last.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        const ConfirmButton& spec = request.buttons[i];
        const Button::Role role = spec.destructive ? Button::Role::destructive : Button::Role::secondary;
        auto* button = new Button(qs(spec.title), role, this);
        button->setObjectName(QStringLiteral("button%1").arg(i));
        button->setEnabled(spec.enabled);
        // Only an enabled first button is made the default; if it is disabled, no other is
        // promoted in its place.
        button->setDefault(i == 0 && spec.enabled);
        // The index is the place in the request, not in the row on screen. Both it and the cancel
        // flag are copied, as the caller's request need not outlive the constructor.
        connect(button, &Button::clicked, this, [this, i, cancel = spec.cancel] {
            if (cancel) {
                reject();
                return;
            }
            answer_ = i;
            accept();
        });
        buttons_.push_back(button);
    }
    std::vector<Button*> order = buttonsLeftToRight();
    // Hints of 70 and 80 give two buttons of 88, the minimum; hints of 70 and 120 give two of 120.
    int widest = kMinimumButtonWidth;
    for (Button* b : order) widest = std::max(widest, b->sizeHint().width());
    for (Button* b : order) {
        b->setMinimumButtonWidth(widest);
        row->addWidget(b);
    }
    layout->addLayout(row);
    // The window follows its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Set explicitly so that the focus does not fall to whichever widget Qt would choose, such as
    // a link of the About box.
    if (!buttons_.empty() && buttons_.front()->isEnabled()) buttons_.front()->setFocus();
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

// Walks the request backwards twice, first for cancel buttons and then for the rest: "Quit",
// "Save", "Cancel" becomes Cancel, Save, Quit. It relies on buttons_ and request_.buttons matching
// index by index. The test comes before the decrement, so the unsigned counter ends at zero
// without wrapping into the loop, and an empty list yields nothing.
std::vector<Button*> ConfirmDialog::buttonsLeftToRight() const {
    std::vector<Button*> out;
    for (size_t i = buttons_.size(); i-- > 0;)
        if (request_.buttons[i].cancel) out.push_back(buttons_[i]);
    for (size_t i = buttons_.size(); i-- > 0;)
        if (!request_.buttons[i].cancel) out.push_back(buttons_[i]);
    return out;
}

void ConfirmDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focused button, as on every Linux desktop: Return erasing while the ring and a
        // screen reader say "Cancel" would be data lost. The default answers where no button has
        // the focus.
        if (PressKeys::of(event) == PressKeys::Press::once) {
            // Any focused Button counts, including a link inside the content, which is not in
            // buttons_. A label focused for selecting text fails the cast and leaves the key to
            // the default.
            Button* pressed = qobject_cast<Button*>(focusWidget());
            if (!pressed) {
                const auto found = std::find_if(buttons_.begin(), buttons_.end(), [](Button* b) { return b->isDefault(); });
                if (found != buttons_.end()) pressed = *found;
            }
            if (pressed && pressed->isEnabled()) pressed->click();
        }
        // Accepted even when nothing was pressed, so that QDialog's own Return handling never
        // clicks the default as well.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects: cancelled
}

void ConfirmDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    AmbientBackdrop::paint(p, rect(), Theme::shared().isDark(), Theme::shared().windowBackground());
}

ConfirmDialog* ConfirmDialog::about(const About& about, QWidget* parent) {
    // Made without a parent because the dialog does not exist yet; its constructor takes the
    // widget over.
    auto* content = new QWidget;
    content->setMinimumWidth(300);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 4, 24, 0);
    column->setSpacing(4);
    column->addWidget(new LogoLockup(content), 0, Qt::AlignHCenter);
    column->addSpacing(10);
    const auto line = [&](const QString& text, const char* name) {
        auto* label = new Label(text, Theme::font(TextStyle::callout), Foreground::secondary, content);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label, 0, Qt::AlignHCenter);
    };
    line(about.version, "version");
    line(about.copyright, "copyright");
    line(about.licence, "licence");
    column->addSpacing(6);
    const auto link = [&](const QString& title, const QUrl& url, const QString& help, const char* name) {
        auto* button = new Button(title, Button::Role::link, content);
        button->setObjectName(QLatin1String(name));
        setPlainToolTip(button, help);
        // The URL is captured by value, since a click comes after this function has returned.
        QObject::connect(button, &Button::clicked, button, [url] { QDesktopServices::openUrl(url); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    };
    // The site without its scheme and final slash reads as an address: "quillmere.app".
    QString site = QUrl(about.website).host();
    // An address written without a scheme parses as a path and has no host; it is then shown as
    // given.
    if (site.isEmpty()) site = about.website;
    link(site, QUrl(about.website), QStringLiteral("Opens ") + about.website, "website");
    link(about.supportAddress, QUrl(QStringLiteral("mailto:") + about.supportAddress),
         QStringLiteral("Write to ") + about.supportAddress, "support");

    auto* dialog = new ConfirmDialog({.style = ConfirmStyle::informational, .message = {}, .informative = {},
                                      .buttons = {{.title = "OK"}}},
                                     parent, {.floating = false, .content = content});
    dialog->setWindowTitle(QStringLiteral("About Quillmere"));
    // Replaces the application modality set by the constructor, so only the parent's windows are
    // blocked. Qt applies it when the dialog is shown, so it has to be set before that.
    dialog->setWindowModality(Qt::WindowModal);
    // A parent deletes the dialog along with itself; without one, deleting it is up to the caller.
    return dialog;
}

std::optional<size_t> DialogConfirmer::confirm(const ConfirmRequest& request) {
    // One question at a time, whoever asks: a request that arrives while one is open (a click
    // queued behind it, an assistive tool pressing a control the question blocks) is cancelled
    // rather than stacked over it.
    static bool asking = false;
    // The flag is shared by all DialogConfirmer objects; runAlert neither reads nor sets it.
    if (asking) return std::nullopt;
    asking = true;
    // Clears the flag on every way out, exceptions included. Declared before the dialog, it is
    // destroyed after it, so a new question is taken only once the old dialog is gone.
    const struct Done {
        ~Done() { asking = false; }
    } done;
    ConfirmDialog dialog(request, QApplication::activeWindow());
    FocusHandOff::exec(dialog);
    return dialog.answer();
}

int runAlert(const AlertText& text, QWidget* parent, bool floating) {
    // The temporary request is enough, because the dialog keeps its own copy.
    ConfirmDialog dialog(text.request(), parent, {.floating = floating});
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    FocusHandOff::exec(dialog);
    // With two or more buttons the last is the cancel button, so clicking it and pressing Escape
    // both leave no answer and give this index: 2 for three buttons. A single button gives 0
    // either way.
    const int escape = text.buttons.empty() ? 0 : static_cast<int>(text.buttons.size()) - 1;
    return dialog.answer() ? static_cast<int>(*dialog.answer()) : escape;
}

} // namespace quillmere

#include "moc_ConfirmDialog.cpp"
