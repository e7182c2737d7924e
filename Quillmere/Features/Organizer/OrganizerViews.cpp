/*
 * Turns the presenter's ready-made values into the organizer page's widgets and item models. A
 * caller hands over a whole new set of rows or a card; each setter compares it with what it holds
 * and stops early when nothing changed, since rebuilding costs the scroll position. The Before
 * list paints straight from its model's rows, so a theme change needs a repaint only. The After
 * tree copies its card into standard items with fixed colours, so a theme change rebuilds it.
 * Groups opened by the user go out through expandedChanged, and applying_ keeps the card's own
 * changes to the tree from being reported the same way.
 */
#include "Features/Organizer/OrganizerViews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include "DesignSystem/Bars.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/CheckBox.h"
#include "DesignSystem/Lists/Roles.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = OrganizerPresenter;

namespace {

// Shared by the Before list and the After tree through blend(), so the two cards' views are
// equally tall whatever they hold.
constexpr int kListHeight = 360;
// Both delegates return this height. At 360 high a view has room for 16 whole rows of 22, with 8
// pixels over.
constexpr int kItemRowHeight = 22;
constexpr int kPathRole = Qt::UserRole + 40; // a group's relative folder

// Hands back the row to place in a card and, through text, the label inside it, so that the card
// can change the folder's name later without searching for it.
QWidget* folderLabel(Label*& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(Symbols::themedLabel("folder.fill", [] { return Theme::shared().secondary(); }, 14, row));
    text = new Label({}, Theme::font(TextStyle::body, QFont::DemiBold), Foreground::primary, row);
    text->setSingleLine(true);
    layout->addWidget(text, 1);
    return row;
}

// Views inside cards stand on the card's glass: no frame, no fill of their own.
void blend(QAbstractItemView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    QPalette p = view->palette();
    // The style fills a view with its Base colour even when auto-fill is off, so the colour itself
    // has to be clear for the card to show through.
    p.setColor(QPalette::Base, Qt::transparent);
    // Active and inactive windows have separate highlight colours. Both are cleared, so a row
    // looks the same when the window loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, Qt::transparent);
        p.setColor(group, QPalette::HighlightedText, Theme::shared().primary());
    }
    view->setPalette(p);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setFixedHeight(kListHeight);
    MinimalScroller::apply(view);
}

// Dot, symbol, name cut in the middle, size.
class ItemRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast is unchecked: this delegate works only on a view that has an ItemRowsModel set
        // directly. A proxy model in between would make it read the wrong object. Going to the row
        // itself gives the delegate moves and size, which the model offers under no role.
        const auto* model = static_cast<const ItemRowsModel*>(index.model());
        const auto& row = model->rows().at(static_cast<size_t>(index.row()));
        const bool dark = Theme::shared().isDark();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const double cy = r.center().y() + 0.5;
        // An item that moves has its dot; one that stays has a clear one, its place kept.
        if (row.moves) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Theme::mark(P::kBeforeDotHue, dark));
            painter->drawEllipse(QRectF(r.left() + 1, cy - 3, 6, 6));
        }
        // The pixmap is made for the screen being painted on; without the ratio a 14 point symbol
        // would look blurred on a high-density display.
        const qreal dpr = painter->device()->devicePixelRatioF();
        // The 14 pixels before the symbol are kept whether or not a dot was drawn, so symbols and
        // names line up down the list.
        const int x = r.left() + 14;
        painter->drawPixmap(x, r.top() + (r.height() - 14) / 2,
                            Symbols::pixmap(row.symbol, Theme::secondary(dark), 14, dpr));
        const QFont caption = Theme::font(TextStyle::caption);
        const QString size = row.size ? qs(*row.size) : QString();
        // The size takes its room first and the name gets the rest. A row without a size reserves
        // nothing, not even the gap of 8.
        const int sizeWidth = size.isEmpty() ? 0 : QFontMetrics(caption).horizontalAdvance(size) + 8;
        // For a row 300 wide starting at 0, the symbol stands at 14 and the name at 36. With a
        // size text of 40 the reserve is 48, so the name gets 299 - 36 - 48 = 215 pixels; without
        // a size it gets 263.
        const QRect nameRect(x + 22, r.top(), r.right() - (x + 22) - sizeWidth, r.height());
        painter->setFont(option.font);
        painter->setPen(row.moves ? Theme::primary(dark) : Theme::secondary(dark));
        // Cutting the middle keeps the start of the name and its extension readable. The width
        // must be the one the text is drawn in, or the name would run under the size.
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(qs(row.name), Qt::ElideMiddle, nameRect.width()));
        if (!size.isEmpty()) {
            painter->setFont(caption);
            painter->setPen(Theme::tertiary(dark));
            painter->drawText(r.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, size);
        }
        painter->restore();
    }

    // The same answer for each row is what lets the list be set to uniform item sizes. The width
    // is nominal: painting goes by the rectangle the view hands in.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, kItemRowHeight}; }
};

// The After tree's rows at the Before list's pitch, so the two cards read line against line.
class PitchDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is replaced; the width stays the content's own, which the tree's
    // ResizeToContents columns measure.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemRowHeight};
    }
};

// A caption-sized count for a card's header, found again by its name once the card holds it.
Label* headerCount() {
    auto* label = new Label({}, Theme::font(TextStyle::caption), Foreground::secondary);
    label->setObjectName(QStringLiteral("count"));
    return label;
}

// Built before the card exists, because the base class takes it as a constructor argument. The
// toggle's text is a placeholder until setCard() brings the card's own.
QWidget* afterTrailing() {
    auto* trailing = new QWidget;
    auto* h = new QHBoxLayout(trailing);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(headerCount());
    auto* toggle = new Button(QStringLiteral("Expand all"), Button::Role::secondary, trailing);
    toggle->setControlSize(Button::Size::small);
    h->addWidget(toggle);
    return trailing;
}

// The colour is looked up at the call, so an icon that is stored keeps the colours of the theme it
// was made under.
QIcon symbolIcon(const std::string& symbol, Foreground foreground) {
    return Symbols::icon(symbol, foregroundColor(foreground));
}

} // namespace

CategoryRowsView::CategoryRowsView(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
}

// Lays the rows out anew whenever they differ. The fixed widths make columns across separate
// lines: figures 110, a gap of 6 and the bar's 90 put each bar's left edge 206 from the right. The
// destination alone stretches, so a "renamed" label takes its room from there and leaves the bars
// in line.
void CategoryRowsView::setRows(const std::vector<P::CategoryRow>& rows) {
    // The count matters on the first call: empty rows equal the initial empty rows_, yet the call
    // must go on to hide the view.
    if (rows == rows_ && column_->count() > 0) return;
    rows_ = rows;
    // A layout item doesn't own its widget, so both are deleted. Freeing the item alone would
    // leave the old line on screen as a child of this view.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty view would still take up its parent layout's spacing; hidden, it takes none.
    setVisible(!rows.empty());
    const QFont callout = Theme::font(TextStyle::callout);
    for (const auto& r : rows) {
        auto* line = new QWidget(this);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* icon = Symbols::themedLabel(r.symbol, [] { return Theme::shared().secondary(); }, 16, line);
        icon->setFixedWidth(20);
        h->addWidget(icon);
        auto* title = new Label(qs(r.title), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, line);
        title->setFixedWidth(130);
        title->setSingleLine(true);
        h->addWidget(title);
        h->addWidget(Symbols::themedLabel("arrow.right", [] { return Theme::shared().tertiary(); }, 12, line));
        auto* destination = new Label(qs(r.destination), callout, Foreground::secondary, line);
        destination->setSingleLine(true);
        h->addWidget(destination, 1);
        h->addSpacing(8);
        if (r.renamed) h->addWidget(new Label(qs(*r.renamed), Theme::font(TextStyle::caption), Hue::orange, line));
        auto* bar = new UsageBar(r.fraction, P::kMovesHue, 5, line);
        bar->setFixedWidth(90);
        h->addWidget(bar, 0, Qt::AlignVCenter);
        auto* figures = new Label(qs(r.figures), callout, Foreground::primary, line);
        figures->setFixedWidth(110);
        figures->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(figures);
        column_->addWidget(line);
    }
}

// With the row count unchanged the rows are announced as changed in place, which keeps the list's
// scroll position. When 40 rows come in and one has stopped moving, rows 0 to 39 repaint and
// nothing is reset. Rows aren't matched by id, so new files in the same number take this path too.
void ItemRowsModel::setRows(std::vector<P::ItemRow> rows) {
    if (rows == rows_) return;
    if (rows.size() == rows_.size()) {
        rows_ = std::move(rows);
        if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
        return;
    }
    // A different count can't be told through dataChanged. The swap has to happen between the two
    // reset calls, so that the view never asks about rows that are gone.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ItemRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ItemRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) return qs(row.name);
    if (role == Roles::key) return qdata(row.id);
    if (role == Qt::ToolTipRole) return qs(row.name);
    return {};
}

BeforeCard::BeforeCard(QWidget* parent)
    : Card(QStringLiteral("Before"), "square.stack", headerCount(), false, parent) {
    // The header widget went to the base constructor before this class had a member to keep it in,
    // so the label is fetched back by name here.
    count_ = findChild<Label*>(QStringLiteral("count"));
    addContent(folderLabel(folder_, this));
    model_ = new ItemRowsModel(this);
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setItemDelegate(new ItemRowDelegate(list_));
    list_->setUniformItemSizes(true);
    // The delegate draws names in option.font, which comes from this setting.
    list_->setFont(Theme::font(TextStyle::callout));
    blend(list_);
    addContent(list_);
    auto* legend = new Label(qs(P::kMovesLegend), Theme::font(TextStyle::caption2), P::kBeforeDotHue, this);
    legend->setObjectName(QStringLiteral("legend"));
    addContent(legend);
    // The delegate asks the theme for its colours at each paint, so repainting the viewport is
    // enough and the model stays as it is.
    connect(&Theme::shared(), &Theme::changed, list_->viewport(), qOverload<>(&QWidget::update));
}

void BeforeCard::setCard(const P::BeforeCard& card) {
    if (shown_ == card) return;
    count_->setTextIfChanged(qs(card.count));
    folder_->setTextIfChanged(qs(card.folderLabel));
    model_->setRows(card.rows);
    shown_ = card;
}

// Wires the tree in both directions. The user's opening and closing goes out as a full set of open
// paths, and so does the toggle's; a new card comes back in through setCard().
AfterCard::AfterCard(QWidget* parent) : Card(QStringLiteral("After"), "square.grid.2x2", afterTrailing(), false, parent) {
    count_ = findChild<Label*>(QStringLiteral("count"));
    // Found by type alone, which works because the toggle is the only button afterTrailing()
    // makes. A second button in the header would call for names.
    toggle_ = findChild<Button*>();
    addContent(folderLabel(folder_, this));
    model_ = new QStandardItemModel(this);
    tree_ = new QTreeView(this);
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setIndentation(14);
    // Holds only because PitchDelegate gives each row the same height; the tree then measures one
    // row instead of all.
    tree_->setUniformRowHeights(true);
    tree_->setItemDelegate(new PitchDelegate(tree_));
    tree_->setFont(Theme::font(TextStyle::callout));
    tree_->setTextElideMode(Qt::ElideMiddle);
    tree_->setExpandsOnDoubleClick(true);
    blend(tree_);
    addContent(tree_);
    // A blank line in the font of the Before card's legend, taking the same height below the tree
    // so that the two cards match.
    addContent(new Label(QStringLiteral(" "), Theme::font(TextStyle::caption2), Foreground::tertiary, this));

    // The tree isn't touched here. The set goes out, and the groups open or close once a card with
    // the new state arrives.
    connect(toggle_, &Button::clicked, this, [this] {
        if (shown_) emit expandedChanged(shown_->toggled);
    });
    // Which group changed is ignored: the whole set is read from the tree. While a card is being
    // applied the tree is half done, and reporting then would send out a partial set as though the
    // user had chosen it.
    auto report = [this](const QModelIndex&) {
        if (!applying_) emit expandedChanged(openPaths());
    };
    connect(tree_, &QTreeView::expanded, this, report);
    connect(tree_, &QTreeView::collapsed, this, report);
    // Items hold their colours and icons from the time they were built, so a repaint would show
    // the old theme. Open groups come back from the shown card's flags.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        if (shown_) rebuild(*shown_);
    });
}

// The unchanged heading and the items under it are top-level rows as well, but carry no path, so
// they drop out here.
std::set<std::string> AfterCard::openPaths() const {
    std::set<std::string> open;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QModelIndex index = model_->index(r, 0);
        const QVariant path = index.data(kPathRole);
        if (path.isValid() && tree_->isExpanded(index)) open.insert(path.toString().toStdString());
    }
    return open;
}

void AfterCard::setCard(const P::AfterCard& card) {
    if (shown_ == card) return;
    setTitle(qs(card.title));
    count_->setTextIfChanged(qs(card.count));
    toggle_->setText(qs(card.toggle));
    folder_->setTextIfChanged(qs(card.folderLabel));
    // Only the open groups changed: no rebuild, the scroll stays.
    bool onlyOpen = shown_ && shown_->groups.size() == card.groups.size() && shown_->staying == card.staying &&
                    shown_->unchangedHeading == card.unchangedHeading;
    // Compares each pair of groups with the open flag evened out. If "Images" only went from
    // closed to open, the copies match and the tree is kept; one renamed file or a different
    // figure in any group breaks the match and leads to a rebuild.
    for (size_t i = 0; onlyOpen && i < card.groups.size(); ++i) {
        auto a = shown_->groups[i];
        a.open = card.groups[i].open;
        onlyOpen = a == card.groups[i];
    }
    // Stored before the tree changes, so that the toggle and a theme change work from the new
    // card.
    shown_ = card;
    if (!onlyOpen) return rebuild(card);
    applying_ = true;
    // Row r of the tree is group r of the card, because rebuild() adds the groups first and in
    // order.
    for (int r = 0; r < static_cast<int>(card.groups.size()); ++r)
        tree_->setExpanded(model_->index(r, 0), card.groups[static_cast<size_t>(r)].open);
    applying_ = false;
}

// Fills the tree from nothing in three columns: name, "renamed" tag, and size or figures. Groups
// come first, then the unchanged heading and its items. setCard() and openPaths() rely on that
// layout.
void AfterCard::rebuild(const P::AfterCard& card) {
    applying_ = true;
    // Clearing deletes the items and drops the columns too, hence the column count straight after
    // and the resize modes set again further down.
    model_->clear();
    model_->setColumnCount(3);
    const QFont caption = Theme::font(TextStyle::caption);
    const QFont caption2 = Theme::font(TextStyle::caption2);
    auto cell = [](const QString& text, Foreground fg, const QFont& font, Qt::Alignment align = Qt::AlignLeft) {
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        item->setForeground(foregroundColor(fg));
        item->setFont(font);
        item->setTextAlignment(align | Qt::AlignVCenter);
        return item;
    };
    for (const auto& g : card.groups) {
        auto* head = cell(qs(g.heading), Foreground::primary, Theme::font(TextStyle::callout, QFont::Medium));
        head->setIcon(symbolIcon(g.symbol, Foreground::secondary));
        // Marks the row as a group and tells openPaths() which one. The heading is display text
        // and isn't used to identify it.
        head->setData(qdata(g.path), kPathRole);
        for (const auto& row : g.rows) {
            auto* tag = cell(row.renamed ? QStringLiteral("renamed") : QString(), Foreground::primary, caption2);
            if (row.renamed) tag->setForeground(Theme::shared().text(Hue::orange));
            // The model takes ownership of the items appended, so nothing here is freed by hand.
            head->appendRow({cell(qs(row.name), Foreground::primary, Theme::font(TextStyle::callout)), tag,
                             cell(qs(row.size), Foreground::tertiary, caption, Qt::AlignRight)});
        }
        model_->appendRow({head, cell({}, Foreground::primary, caption),
                           cell(qs(g.figures), Foreground::secondary, caption, Qt::AlignRight)});
    }
    // Without a heading the staying items aren't shown at all, even if the card has some.
    if (card.unchangedHeading) {
        model_->appendRow({cell(qs(*card.unchangedHeading), Foreground::secondary, Theme::font(TextStyle::caption, QFont::DemiBold)),
                           cell({}, Foreground::primary, caption), cell({}, Foreground::primary, caption)});
        for (const auto& item : card.staying) {
            auto* name = cell(qs(item.name), Foreground::secondary, Theme::font(TextStyle::callout));
            name->setIcon(symbolIcon(item.symbol, Foreground::tertiary));
            // Added beside the heading, not beneath it, so these items are in view at all times
            // and have nothing to collapse.
            model_->appendRow({name, cell({}, Foreground::primary, caption), cell({}, Foreground::primary, caption)});
        }
    }
    QHeaderView* header = tree_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Has to wait until the children are in: the tree can't expand a row that has none yet. Rows
    // past the last group are left alone.
    for (int r = 0; r < static_cast<int>(card.groups.size()); ++r)
        tree_->setExpanded(model_->index(r, 0), card.groups[static_cast<size_t>(r)].open);
    applying_ = false;
}

namespace {

// The table's columns from left to right. The length is also written as 6 in column() and
// columnCount(), so adding a column means changing all three, besides the switches over Column.
constexpr P::Column kColumns[] = {P::Column::tick, P::Column::name, P::Column::kind,
                                  P::Column::size, P::Column::modified, P::Column::destination};

} // namespace

P::Column OrganizerTableModel::column(int section) {
    // A section out of range, such as the -1 of an invalid index, falls back to the name column
    // instead of reading past the array.
    return section >= 0 && section < 6 ? kColumns[section] : P::Column::name;
}

// Rows are matched by id and place. Unticking one file of nine leaves the ids as they were, so
// only that row is announced and the scroll position and selection stay. A new sort order puts
// other ids in the same places and resets the model.
void OrganizerTableModel::setRows(std::vector<P::TableRow> rows) {
    if (rows == rows_) return;
    bool sameKeys = rows.size() == rows_.size();
    for (size_t i = 0; sameKeys && i < rows.size(); ++i) sameKeys = rows[i].id == rows_[i].id;
    if (!sameKeys) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        // The old value is replaced before the signal, because views read the row again as soon as
        // they hear of it.
        rows_[i] = std::move(rows[i]);
        emit dataChanged(index(static_cast<int>(i), 0), index(static_cast<int>(i), columnCount() - 1));
    }
}

int OrganizerTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OrganizerTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant OrganizerTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = rows_[static_cast<size_t>(index.row())];
    // The source path's exact bytes: a name that is not UTF-8 would not survive a QString.
    if (role == Roles::key) return QByteArray::fromStdString(row.id);
    // Each column answers for its own roles and returns an empty value for the others, which
    // leaves the view to its defaults.
    switch (column(index.column())) {
    case P::Column::tick:
        if (role == Qt::DecorationRole && row.hasTick)
            return CheckBox::icon(row.ticked ? CheckBox::State::on : CheckBox::State::off, Theme::shared().isDark());
        // A screen reader hears the box by the file it keeps in place, with its tick as its state.
        if (role == Qt::CheckStateRole && row.hasTick) return row.ticked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole && row.hasTick) return qs(row.name);
        return {};
    case P::Column::name:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return qs(row.name);
        if (role == Qt::DecorationRole) return symbolIcon(row.symbol, Foreground::secondary);
        return {};
    case P::Column::kind:
        if (role == Qt::DisplayRole) return qs(row.kind);
        // Names a Foreground as a number, not a finished colour, so the answer is the same under
        // each theme.
        if (role == Roles::foreground) return static_cast<int>(Foreground::secondary);
        return {};
    case P::Column::size:
        if (role == Qt::DisplayRole) return qs(row.size);
        if (role == Roles::foreground) return static_cast<int>(Foreground::secondary);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight);
        return {};
    case P::Column::modified:
        if (role == Qt::DisplayRole) return qs(row.modified);
        if (role == Roles::foreground) return static_cast<int>(Foreground::secondary);
        return {};
    case P::Column::destination:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return qs(row.whatHappens);
        // The arrow is for files that move; a row that stays shows its text alone.
        if (role == Qt::DecorationRole && row.moves) return Symbols::icon("arrow.right", Theme::shared().figure(P::kMovesHue));
        if (role == Roles::hue && row.moves) return static_cast<int>(P::kMovesHue);
        if (role == Roles::foreground) return static_cast<int>(Foreground::secondary);
        return {};
    }
    return {};
}

Qt::ItemFlags OrganizerTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Checkable on the same condition under which data() gives a check state. If the two parted, a
    // row without a box could be announced as one that can be ticked.
    if (index.isValid() && index.row() < rowCount() && column(index.column()) == P::Column::tick &&
        rows_[static_cast<size_t>(index.row())].hasTick)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant OrganizerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // No vertical header data, where the base class would number the rows.
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (column(section)) {
        case P::Column::tick: return QString();
        case P::Column::name: return QStringLiteral("Name");
        case P::Column::kind: return QStringLiteral("Kind");
        case P::Column::size: return QStringLiteral("Size");
        case P::Column::modified: return QStringLiteral("Modified");
        case P::Column::destination: return QStringLiteral("What happens");
        }
    }
    // Puts "Size" over its right-aligned figures; the other titles keep the view's default.
    if (role == Qt::TextAlignmentRole && column(section) == P::Column::size) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

} // namespace quillmere

#include "moc_OrganizerViews.cpp"
