/*
 * Draws the entries of one folder as a treemap and turns pointer, keyboard and accessibility input
 * into open, reveal and remove actions. New entries or a new size go through relayout, which
 * rebuilds tiles_ and names_ side by side under one index; a tile finds its entry through
 * tile.entry. Handlers resolve a point or a key to a tile index, then hand it to click, popupMenu
 * or a signal. The hovered tile and the keyboard's tile are remembered by path, because an index
 * means nothing once the tiles are rebuilt. Painting reads this state and changes only the cached
 * chevrons.
 */
#include "Features/Storage/Explorer/TreemapView.h"

#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include "DesignSystem/Access/ChildFocus.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/FileActions.h"
#include "Features/Storage/Components/KindColor.h"

namespace quillmere {

namespace P = TreemapPresenter;

namespace {

// Handed to P::tiles as its count formatter, so the digits in a tile's texts follow the default
// locale.
std::string grouped(int64_t count) { return QLocale().toString(static_cast<qlonglong>(count)).toStdString(); }

// relayout breaks names with this font and paintEvent draws them with it. The two must agree, or
// the stored lines would no longer fit the widths they were cut for.
QFont tileNameFont() { return Theme::systemFont(11, QFont::DemiBold); }

QRectF toQt(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

QColor brighter(const QColor& c, double amount) {
    float h, s, v, a;
    c.getHsvF(&h, &s, &v, &a);
    return QColor::fromHsvF(h, s, std::min(1.0f, v + static_cast<float>(amount)), a);
}

// The name in up to `lines` lines, the last one cut with an ellipsis.
std::vector<QString> nameLines(const QString& name, const QFont& font, double width, int lines) {
    std::vector<QString> out;
    QTextLayout layout(name, font);
    layout.beginLayout();
    int start = 0;
    while (static_cast<int>(out.size()) < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const bool last = static_cast<int>(out.size()) + 1 == lines;
        // The last allowed line takes everything from `start` on, not just what the layout would
        // fit, so the ellipsis stands for the whole rest. With two lines, "Quarterly Report
        // Archive" broken after its first word gives "Quarterly" and then "Report Archive", cut to
        // the width if need be.
        if (last) {
            out.push_back(QFontMetricsF(font).elidedText(name.mid(start), Qt::ElideRight, width));
            break;
        }
        out.push_back(name.mid(line.textStart(), line.textLength()).trimmed());
        start = line.textStart() + line.textLength();
        // A name that ends early gives fewer than `lines` lines, so callers go by the size of the
        // result.
        if (start >= name.size()) break;
    }
    layout.endLayout();
    return out;
}

} // namespace

// The gradient behind the labels is flattened when neither ink would read over both of its ends.
TreemapView::TileLook TreemapView::tileLook(const QColor& base) {
    // darker(104) divides the value by 1.04 and darker(122) by 1.22, so a tile is always lit from
    // the top.
    const QColor top = base.darker(104), bottom = base.darker(122);
    const QColor ink = Theme::inkOn(top);
    // The ink is picked for the top, so the weaker of the two contrasts decides. At 5.2 on top and
    // 4.1 at the bottom, 4.1 misses 4.5 and the tile becomes flat in the top colour, the one the
    // ink was chosen for.
    if (std::min(Theme::contrast(ink, top), Theme::contrast(ink, bottom)) >= 4.5) return {top, bottom, ink};
    return {top, top, ink};
}

QColor TreemapView::tileColor(const Swatch& swatch, bool dark) {
    constexpr double kDarkOpacity = 0.5;
    const QColor own = color(swatch, dark);
    if (!dark) return own;
    // The blend happens here rather than in the painter, so tileLook measures its contrast on the
    // colour that reaches the screen.
    return Theme::over(Theme::withAlpha(own, kDarkOpacity), Theme::cardColor(true));
}

TreemapView::TreemapView(QWidget* parent, QDBusConnection bus) : QWidget(parent), bus_(std::move(bus)) {
    // Without tracking, Qt sends moves only while a button is held, and neither the hover nor the
    // cursor would follow the pointer.
    setMouseTracking(true);
    // One Tab stop: the arrows move from tile to tile.
    setFocusPolicy(Qt::StrongFocus);
    PaintedItems::enable(this);
    // A reader hears the tile the keyboard is on take the focus, not the map.
    ChildFocus::apply(this, [this] { return current_ ? static_cast<int>(*current_) : -1; });
    setAccessibleName(qs(P::kAccessibleName));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are worked out on each paint, so a theme change needs no new layout.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TreemapView::setEntries(std::vector<FolderEntry> entries) {
    // Equal entries leave hover, press and layout alone, so a refresh that brings nothing new does
    // not disturb the user or a screen reader.
    if (entries == entries_) return;
    entries_ = std::move(entries);
    hovered_.reset();
    // pressed_ is an index into the old tiles. Kept, it could turn the release of a running press
    // into a click on a different entry. currentPath_ stays, since relayout needs it to find the
    // keyboard's tile again.
    pressed_.reset();
    relayout();
}

// Must run after each change of entries_ or of the size, as tiles_ holds indices into the one and
// rectangles made for the other.
void TreemapView::relayout() {
    tiles_ = P::tiles(entries_, width(), height(), grouped);
    // Breaking names into lines is the costly part of a frame, and only the layout changes it.
    names_.clear();
    const QFont font = tileNameFont();
    for (const auto& tile : tiles_) {
        if (!tile.labels) {
            // An unlabelled tile still gets an empty slot, so that names_[t] belongs to tiles_[t].
            names_.emplace_back();
            continue;
        }
        // The chevron takes a gap of 3 and its own 8, the same figures paintEvent uses. Every line
        // is narrowed by these 11, as any of them may turn out to be the last, where the chevron
        // sits.
        const double chevronRoom = tile.chevron ? 3 + 8 : 0;
        names_.push_back(nameLines(qs(entries_[tile.entry].name), font, tile.rect.width - 2 * P::kLabelInset - chevronRoom,
                                   tile.nameLines));
    }
    // The keyboard stays on its tile, or starts at the first.
    current_.reset();
    // The path is looked up among the new tiles, because the same entry may now have another index
    // or no tile at all.
    for (size_t t = 0; t < tiles_.size() && currentPath_; ++t)
        if (entries_[tiles_[t].entry].path == *currentPath_) current_ = t;
    if (!current_ && !tiles_.empty()) current_ = 0;
    // The path follows whichever tile was settled on. If the old one is gone, the first tile's
    // path replaces it; with no tiles, nothing is remembered.
    currentPath_ = current_ ? std::optional(entries_[tiles_[*current_].entry].path) : std::nullopt;
    // Comes after tiles_ and current_ are settled, since itemCount, item and currentItem answer
    // from them.
    PaintedItems::itemsReset(this);
    update();
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

std::optional<size_t> TreemapView::tileAt(const QPointF& point) const { return P::tileAt(tiles_, point.x(), point.y()); }

void TreemapView::setHovered(std::optional<std::string> path) {
    // Moves within one tile end here, so they cause no repaint.
    if (path == hovered_) return;
    // Only the tile left and the tile entered change.
    for (const auto& tile : tiles_) {
        const std::string& at = entries_[tile.entry].path;
        // An unset optional equals no path, so entering from outside repaints one tile and
        // crossing between two repaints both. The extra pixel on each side takes in antialiased
        // edges.
        if (at == hovered_ || at == path) update(toQt(tile.rect).toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    // Assigned last, because the loop above compares against the old and the new path.
    hovered_ = std::move(path);
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) {
    const auto at = tileAt(event->position());
    if (at) {
        setHovered(entries_[tiles_[*at].entry].path);
    } else if (hovered_) {
        setHovered(P::afterLeaving(hovered_, *hovered_));
    }
    // The hand shows only over tiles that act; gaps and tiles whose click is `none` keep the
    // arrow.
    setCursor(at && tiles_[*at].click != P::Click::none ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TreemapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // No further move arrives once the pointer is outside, so the hover has to be dropped here.
    if (hovered_) setHovered(P::afterLeaving(hovered_, *hovered_));
}

void TreemapView::mousePressEvent(QMouseEvent* event) {
    setKeyboard(false);
    // Only the left button arms a click; a press with another button disarms it.
    pressed_ = event->button() == Qt::LeftButton ? tileAt(event->position()) : std::nullopt;
    // Any button brings the keyboard's tile along, so the arrows go on from the tile last pressed.
    // A press between tiles leaves it where it was.
    if (const auto at = tileAt(event->position())) setCurrent(at);
}

void TreemapView::mouseReleaseEvent(QMouseEvent* event) {
    const auto at = event->button() == Qt::LeftButton ? tileAt(event->position()) : std::nullopt;
    const auto pressed = pressed_;
    // Cleared before click, which may run host code that replaces the entries.
    pressed_.reset();
    // Both ends must lie on the same tile, so dragging off it cancels. The test of `at` matters:
    // press and release in a gap are both unset and would compare equal.
    if (at && at == pressed) click(*at);
}

// Shared by the mouse, Return or Space and the accessibility press action. Opening is left to the
// host through a signal, while revealing is done here over bus_.
void TreemapView::click(size_t index) {
    if (index >= tiles_.size()) return;
    const FolderEntry entry = entries_[tiles_[index].entry]; // the host may replace the entries
    switch (tiles_[index].click) {
    case P::Click::open: emit openRequested(entry); break;
    case P::Click::reveal: FileActions::reveal(entry.path, bus_); break;
    case P::Click::none: break;
    }
}

QMenu* TreemapView::menu(size_t index, QWidget* parent) {
    if (index >= tiles_.size()) return nullptr;
    const FolderEntry entry = entries_[tiles_[index].entry];
    // With no removable_ set, every entry counts as removable. The same test is used for the
    // Delete key and for the accessibility actions, and the three must stay alike.
    const auto entries = P::menu(entry, !removable_ || removable_(entry.path));
    if (entries.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    for (const auto& item : entries) {
        if (item.separatorBefore) menu->addSeparator();
        QAction* action = menu->addAction(qs(item.title));
        // The action holds its own copy of the entry. The menu may still be open when the entries
        // are replaced, and an index could then name another file.
        connect(action, &QAction::triggered, this, [this, entry, which = item.action] {
            switch (which) {
            case P::MenuAction::open: emit openRequested(entry); break;
            case P::MenuAction::reveal: FileActions::reveal(entry.path, bus_); break;
            case P::MenuAction::remove: emit removeRequested(entry); break;
            }
        });
    }
    return menu;
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key opens the menu of the tile the keyboard is on, not of the one under the pointer.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // Some platforms send the key as well; the menu it opened has the keyboard by now.
        if (current_ && !QApplication::activePopupWidget())
            popupMenu(*current_, mapToGlobal(toQt(tiles_[*current_].rect).center().toPoint()), true);
        // A keyboard request ends here even when no menu was opened, so it never falls through to
        // the tile under the pointer.
        return;
    }
    if (const auto at = tileAt(event->pos())) popupMenu(*at, event->globalPos(), false);
}

void TreemapView::popupMenu(size_t index, const QPoint& globalPos, bool fromKeyboard) {
    QMenu* menu = this->menu(index, this);
    if (!menu) return;
    // popup returns at once, so nobody is left waiting to delete the menu. Without this attribute
    // each one opened would stay a child of the map until the map itself went.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    // Opened from the keyboard, the first entry is ready for Return.
    if (fromKeyboard && !menu->actions().isEmpty()) menu->setActiveAction(menu->actions().front());
}

void TreemapView::updateTile(size_t index) {
    if (index < tiles_.size()) update(toQt(tiles_[index].rect).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TreemapView::setCurrent(std::optional<size_t> index) {
    // Staying on the same tile is not announced again, and an index past the end changes nothing.
    if (index == current_ || (index && *index >= tiles_.size())) return;
    if (current_) updateTile(*current_);
    current_ = index;
    // Index and path change together; relayout relies on the path to restore the index.
    currentPath_ = current_ ? std::optional(entries_[tiles_[*current_].entry].path) : std::nullopt;
    if (current_) {
        updateTile(*current_);
        // Announced after current_ is set, as currentItem reads it.
        PaintedItems::announceCurrent(this, static_cast<int>(*current_));
    }
}

// keyboard_ says whether the current tile wears the ring, which paintEvent draws only while the
// map has the focus. No other tile looks different, so only that one is repainted.
void TreemapView::setKeyboard(bool keyboard) {
    if (keyboard == keyboard_) return;
    keyboard_ = keyboard;
    if (current_) updateTile(*current_);
}

void TreemapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The reason for the focus and the earlier state together decide the ring, which is why
    // focusOutEvent leaves keyboard_ alone when a popup or another window takes over.
    setKeyboard(showsRing(event->reason(), keyboard_));
}

void TreemapView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A menu or a dialog over it hands the focus back with the ring as it was.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) update();
    else setKeyboard(false);
}

void TreemapView::keyPressEvent(QKeyEvent* event) {
    // Combinations with Ctrl, Alt or Meta go on to the base class. Shift is let through, as
    // Shift+F10 needs it.
    if (!current_ || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QWidget::keyPressEvent(event);
    setKeyboard(true);
    const size_t at = *current_;
    const auto go = [&](P::Direction direction) {
        // Where neighbour finds no tile, the keyboard stays put.
        if (const auto next = P::neighbour(tiles_, at, direction)) setCurrent(next);
    };
    switch (event->key()) {
    case Qt::Key_Left: go(P::Direction::left); break;
    case Qt::Key_Right: go(P::Direction::right); break;
    case Qt::Key_Up: go(P::Direction::up); break;
    case Qt::Key_Down: go(P::Direction::down); break;
    case Qt::Key_Home: setCurrent(0); break;
    // A set current_ means there is at least one tile, so the subtraction cannot wrap.
    case Qt::Key_End: setCurrent(tiles_.size() - 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Other presses than `once` do nothing, yet are still accepted below.
        if (PressKeys::of(event) == PressKeys::Press::once) click(at);
        break;
    case Qt::Key_Delete: {
        // A copy, since the host may replace the entries while it handles the signal.
        const FolderEntry entry = entries_[tiles_[at].entry];
        // Delete acts only if the tile's menu offers removal, so key and menu cannot disagree.
        for (const auto& item : P::menu(entry, !removable_ || removable_(entry.path)))
            if (item.action == P::MenuAction::remove) emit removeRequested(entry);
        break;
    }
    case Qt::Key_Menu: popupMenu(at, mapToGlobal(toQt(tiles_[at].rect).center().toPoint()), true); break;
    case Qt::Key_F10:
        // Plain F10 is not the map's and goes on to the base class.
        if (!(event->modifiers() & Qt::ShiftModifier)) return QWidget::keyPressEvent(event);
        popupMenu(at, mapToGlobal(toQt(tiles_[at].rect).center().toPoint()), true);
        break;
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

PaintedItems::Item TreemapView::item(int index) const {
    Item out;
    // An index outside the tiles gets a default item, as a reader may still hold one from before a
    // new layout.
    if (index < 0 || index >= static_cast<int>(tiles_.size())) return out;
    const P::Tile& tile = tiles_[static_cast<size_t>(index)];
    const FolderEntry& entry = entries_[tile.entry];
    out.name = qs(tile.accessibleText);
    out.rect = toQt(tile.rect).toAlignedRect();
    // A tile that acts is a button; the remainder tile only says what it holds.
    out.role = tile.click == P::Click::none ? QAccessible::StaticText : QAccessible::Button;
    if (tile.click != P::Click::none) {
        out.actions << QAccessibleActionInterface::pressAction();
        out.keys << QStringLiteral("Return");
    }
    const auto entries = P::menu(entry, !removable_ || removable_(entry.path));
    for (const auto& item : entries) {
        // actions and keys run in parallel, with an empty string where an action has no key. For a
        // menu of open, reveal and remove, the five actions pair with Return, two empty strings,
        // Delete and Shift+F10.
        out.actions << qs(item.title);
        out.keys << (item.action == P::MenuAction::remove ? QStringLiteral("Delete") : QString());
    }
    if (!entries.empty()) {
        out.actions << QAccessibleActionInterface::showMenuAction();
        out.keys << QStringLiteral("Shift+F10");
    }
    return out;
}

void TreemapView::act(int index, int, const QString& action) {
    if (index < 0 || index >= static_cast<int>(tiles_.size())) return;
    // The entry is copied now because the work below runs from the event loop, when `index` may
    // mean another tile.
    const FolderEntry entry = entries_[tiles_[static_cast<size_t>(index)].entry];
    // Later, as a click would come: the host may confirm in a dialog of its own.
    QMetaObject::invokeMethod(this, [this, entry, action] {
        // Looks the tile up again by path, with tiles_.size() standing for not found. An entry
        // that has lost its tile in the meantime is ignored.
        size_t at = tiles_.size();
        for (size_t t = 0; t < tiles_.size(); ++t)
            if (entries_[tiles_[t].entry].path == entry.path) at = t;
        if (at == tiles_.size()) return;
        if (action == QAccessibleActionInterface::pressAction()) return click(at);
        if (action == QAccessibleActionInterface::showMenuAction())
            return popupMenu(at, mapToGlobal(toQt(tiles_[at].rect).center().toPoint()), true);
        for (const auto& item : P::menu(entry, !removable_ || removable_(entry.path))) {
            // Actions are known by their titles, the same strings item handed out.
            if (qs(item.title) != action) continue;
            switch (item.action) {
            case P::MenuAction::open: emit openRequested(entry); break;
            case P::MenuAction::reveal: FileActions::reveal(entry.path, bus_); break;
            case P::MenuAction::remove: emit removeRequested(entry); break;
            }
        }
    }, Qt::QueuedConnection);
}

bool TreemapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto at = tileAt(help->pos());
        // Given the tile's rectangle, Qt hides the tip as soon as the pointer leaves that tile.
        if (at) QToolTip::showText(help->globalPos(), plainToolTip(qs(tiles_[*at].tooltip)), this, toQt(tiles_[*at].rect).toRect());
        else QToolTip::hideText();
        // Handled here in every case, so QWidget's own tooltip handling does not run.
        return true;
    }
    return QWidget::event(event);
}

void TreemapView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const QFont nameFont = tileNameFont();
    // Made on the first paint and again when the pixel ratio changes, as when the window moves
    // from a 1x to a 2x screen. Both inks are made together, so checking the white one covers
    // both.
    if (chevronWhite_.isNull() || chevronWhite_.devicePixelRatio() != devicePixelRatioF()) {
        chevronWhite_ = Symbols::pixmap("chevron.right", Qt::white, 8, devicePixelRatioF());
        chevronBlack_ = Symbols::pixmap("chevron.right", Qt::black, 8, devicePixelRatioF());
    }
    QFont sizeFont = Theme::systemFont(10);
    sizeFont.setFamily(Theme::family());
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    for (size_t t = 0; t < tiles_.size(); ++t) {
        const auto& tile = tiles_[t];
        const FolderEntry& entry = entries_[tile.entry];
        const bool hovered = hovered_ == entry.path;
        const QRectF rect = toQt(tile.rect);
        // Hover and keyboard moves damage only a tile or two; the rest are skipped here.
        if (!event->rect().intersects(rect.toAlignedRect())) continue;
        QPainterPath shape;
        shape.addRoundedRect(rect, P::kCornerRadius, P::kCornerRadius);
        QColor base = tileColor(tile.color, dark);
        if (hovered) base = brighter(base, P::kHoverBrightness);
        const TileLook look = tileLook(base);
        QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
        fill.setColorAt(0, look.top);
        fill.setColorAt(1, look.bottom);
        p.fillPath(shape, fill);
        const double border = hovered ? 1.5 : 0.5;
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, hovered ? 0.7 : 0.18), border));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path moves in by half the width: 0.75 for the hover's
        // 1.5. The stroke then ends flush with the tile's edge.
        p.drawRoundedRect(rect.adjusted(border / 2, border / 2, -border / 2, -border / 2), P::kCornerRadius, P::kCornerRadius);
        // The tile the keyboard is on: a ring in the ink of its labels, which reads on its colour.
        if (keyboard_ && hasFocus() && current_ == t) {
            p.setPen(QPen(look.ink, 2));
            p.drawRoundedRect(rect.adjusted(2, 2, -2, -2), P::kCornerRadius - 1, P::kCornerRadius - 1);
        }
        if (!tile.labels) continue;

        const QRectF inner = rect.adjusted(P::kLabelInset, P::kLabelInset, -P::kLabelInset, -P::kLabelInset);
        const bool whiteInk = look.ink == QColor(Qt::white);
        p.setPen(look.ink);
        p.setFont(nameFont);
        // drawText places the baseline, so the first line starts one ascent below the inner top.
        double y = inner.top() + nameMetrics.ascent();
        const auto& lines = names_[t];
        for (size_t i = 0; i < lines.size(); ++i) {
            p.drawText(QPointF(inner.left(), y), lines[i]);
            if (tile.chevron && i + 1 == lines.size()) {
                const double x = inner.left() + nameMetrics.horizontalAdvance(lines[i]) + 3;
                p.drawPixmap(QPointF(x, y - nameMetrics.ascent() + (nameMetrics.height() - 8) / 2), whiteInk ? chevronWhite_ : chevronBlack_);
            }
            if (i + 1 < lines.size()) y += nameMetrics.height() + 1;
        }
        p.setFont(sizeFont);
        y += nameMetrics.descent() + 3 + sizeMetrics.ascent(); // clear of the name's descenders
        // The inner bottom plus the inset is the tile's own bottom edge. The size may reach into
        // the margin, but is left out if its descenders would cross that edge.
        if (y + sizeMetrics.descent() <= inner.bottom() + P::kLabelInset) p.drawText(QPointF(inner.left(), y), qs(tile.size));
    }
}

} // namespace quillmere

#include "moc_TreemapView.cpp"
