#include "Features/Storage/Cleanup/SectionRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/CheckBox.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/IconChip.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Components/SafetyBadge.h"

namespace quillmere {

namespace P = CleanupPresenter;

namespace {

constexpr int kTickSize = 17;

// The row's tick box: a circle, a minus or a check in the accent colour.
class TickBox : public QWidget {
public:
    explicit TickBox(QWidget* parent) : QWidget(parent) {
        setFixedSize(kTickSize + 4, kTickSize + 4);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    void setTick(const P::Tick& tick) {
        if (tick == tick_) return;
        tick_ = tick;
        Accessibility::setName(this, qs(tick.accessibleLabel));
        if (Clickable* click = Clickable::of(this))
            click->setCheckState(state() == CheckBox::State::on      ? Qt::Checked
                                 : state() == CheckBox::State::mixed ? Qt::PartiallyChecked
                                                                     : Qt::Unchecked);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool dark = Theme::darkFor(this);
        if (!isEnabled()) p.setOpacity(0.45);
        CheckBox::paint(p, QRectF(3, 3, kTickSize - 2, kTickSize - 2), state(), dark, CheckBox::Shape::round);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) update();
        QWidget::changeEvent(event);
    }

private:
    CheckBox::State state() const {
        return tick_.symbol == "checkmark.circle.fill" ? CheckBox::State::on
               : tick_.symbol == "minus.circle.fill"   ? CheckBox::State::mixed
                                                       : CheckBox::State::off;
    }

    P::Tick tick_;
};

// The disclosure chevron, turned a quarter while the row is open.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 14);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    void setTurned(bool turned) {
        if (turned == turned_) return;
        turned_ = turned;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        if (turned_) p.rotate(90);
        const int s = 11;
        p.drawPixmap(-s / 2, -s / 2, Symbols::pixmap("chevron.right", Theme::tertiary(Theme::darkFor(this)), s, devicePixelRatioF()));
    }

private:
    bool turned_ = false;
};

} // namespace

RowDivider::RowDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::withAlpha(Theme::primary(Theme::darkFor(this)), 0.08));
}

SectionRow::SectionRow(QWidget* parent, QDBusConnection bus) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    header_ = new QWidget(this);
    auto* line = new QHBoxLayout(header_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* tick = new TickBox(header_);
    tick_ = tick;
    Clickable* tickClick = Clickable::attach(tick_);
    tickClick->setRole(QAccessible::CheckBox);
    connect(tickClick, &Clickable::clicked, this, [this] {
        if (tick_->isEnabled()) emit toggleAllChosen();
    });
    line->addWidget(tick_, 0, Qt::AlignVCenter);
    ringFocus(tick_, {.shape = GlassShape::pill()});
    chip_ = new IconChip("folder", Hues::good, 30, header_);
    line->addWidget(chip_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    name_ = new Label(QString(), Theme::font(TextStyle::body, QFont::Medium), Foreground::primary, header_);
    badge_ = new SafetyBadge(Safety::safe, header_);
    title->addWidget(name_);
    title->addWidget(badge_, 0, Qt::AlignVCenter);
    title->addStretch(1);
    texts->addLayout(title);
    summary_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, header_);
    summary_->setWordWrap(true);
    summary_->setMaximumHeight(QFontMetrics(summary_->font()).lineSpacing() * 2 + 2);
    texts->addWidget(summary_);
    line->addLayout(texts, 1);
    line->addSpacing(8);

    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(8);
    spinner_ = new Spinner(header_);
    button_ = new Button(QString(), Button::Role::secondary, header_);
    button_->setControlSize(Button::Size::small);
    size_ = new Label(QString(), Theme::font(TextStyle::body, QFont::DemiBold), Foreground::primary, header_);
    {
        QFont f = size_->font();
        f.setFamily(Theme::family());
        size_->setFont(f);
    }
    emptyTrash_ = new Button(qs(P::kEmptyTrash), Button::Role::destructive, header_);
    emptyTrash_->setControlSize(Button::Size::small);
    emptyTrash_->setSymbol(std::string(P::kEmptyTrashSymbol));
    tool_ = new Button(QString(), Button::Role::secondary, header_);
    tool_->setControlSize(Button::Size::small);
    toolSpinner_ = new Spinner(tool_);
    chevron_ = new Chevron(header_);
    for (QWidget* w : std::initializer_list<QWidget*>{spinner_, button_, size_, emptyTrash_, tool_, chevron_}) {
        trailing->addWidget(w, 0, Qt::AlignVCenter);
        w->hide();
    }
    line->addLayout(trailing);
    column->addWidget(header_);

    headerClick_ = Clickable::attach(header_);
    // The line is the row: a stop while it opens and closes the items, named as the row with its
    // summary, and heard as a row also where it opens nothing (it keeps the keyboard after Scan).
    headerClick_->setRole(QAccessible::ListItem);
    // The ring stands in the row's margin above and below the line, clear of the chip.
    ringFocus(header_, {.shape = GlassShape::rounded(9), .outset = {0, 3, 0, 3}, .host = this});
    connect(headerClick_, &Clickable::clicked, this, [this] {
        if (row_.expandable) emit expandToggled();
    });
    // Whatever else takes the button's place, the keyboard stays on the row.
    FocusHandOff::keepOnHide(button_);
    connect(button_, &Button::clicked, this, [this] {
        if (row_.buttonAction == P::ButtonAction::scan) emit scanChosen();
        else emit analyzeChosen();
    });
    connect(emptyTrash_, &Button::clicked, this, &SectionRow::emptyTrashChosen);
    connect(tool_, &Button::clicked, this, &SectionRow::toolChosen);

    items_ = new QWidget(this);
    auto* itemColumn = new QVBoxLayout(items_);
    itemColumn->setContentsMargins(P::kIndent, 0, 0, 0);
    itemColumn->setSpacing(6);
    list_ = new FileRowList(items_, std::move(bus));
    list_->setGrowsWithContent(true);
    list_->model()->setShowKind(false);
    itemColumn->addWidget(list_);
    more_ = new Button(QString(), Button::Role::link, items_);
    itemColumn->addWidget(more_, 0, Qt::AlignLeft);
    column->addWidget(items_);
    items_->hide();
    connect(more_, &Button::clicked, this, &SectionRow::showAllToggled);
    connect(list_, &FileRowList::toggleRequested, this, &SectionRow::itemToggled);
    connect(list_, &FileRowList::removeRequested, this, &SectionRow::itemRemoveChosen);
}

bool SectionRow::isSpinning() const { return spinner_->isVisibleTo(this) || toolSpinner_->isVisibleTo(this); }

void SectionRow::setRow(const P::Row& row) {
    if (shown_ && row == row_) return;
    const P::Row before = row_;
    const bool first = !shown_;
    shown_ = true;
    row_ = row;

    // What the line is heard as comes first: a control of it that goes below (Scan, as its scan
    // starts) hands the keyboard to the line, which a screen reader then reads as it now stands.
    Accessibility::setName(this, qs(row.name));
    Accessibility::setName(header_, qs(row.name));
    Accessibility::setDescription(header_, row.summary ? qs(*row.summary) : QString());
    headerClick_->setEnabled(row.expandable);
    // Not a stop then, but it can take the keyboard handed to it.
    if (!row.expandable) header_->setFocusPolicy(Qt::ClickFocus);
    if (row.expandable && row.chevron) headerClick_->setExpanded(*row.chevron);
    // Scan pressed: the keyboard waits for what the scan finds and goes on at the row once it
    // has, where a screen reader reads the row once, as the scan left it, rather than the summary
    // of before and then the new one.
    if (row.spinner && !row.button && button_->hasFocus()) {
        FocusHandOff::awaitOutcome(button_, header_);
        awaitingScan_ = true;
    }

    tick_->setVisible(row.tick.has_value());
    if (row.tick) {
        static_cast<TickBox*>(tick_)->setTick(*row.tick);
        tick_->setEnabled(row.tick->enabled);
    }
    chip_->setSymbol(row.symbol, row.chip);
    name_->setTextIfChanged(qs(row.name));
    badge_->setSafety(row.safety);
    summary_->setVisible(row.summary.has_value());
    if (row.summary) summary_->setTextIfChanged(qs(*row.summary));
    summary_->setMaximumHeight(row.summaryWhole ? QWIDGETSIZE_MAX
                                                : QFontMetrics(summary_->font()).lineSpacing() * 2 + 2);

    spinner_->setVisible(row.spinner);
    button_->setVisible(row.button.has_value());
    if (row.button) {
        button_->setText(qs(*row.button));
        Accessibility::setName(button_, qs(row.buttonName));
        Accessibility::setDescription(button_, qs(row.buttonDescription));
        button_->setEnabled(row.buttonEnabled);
    }
    size_->setVisible(row.size.has_value());
    if (row.size) {
        size_->setTextIfChanged(qs(*row.size));
        size_->setForeground(row.sizeMuted ? Foreground::secondary : Foreground::primary);
    }
    emptyTrash_->setVisible(row.emptyTrash);
    tool_->setVisible(row.tool.has_value());
    if (row.tool) {
        // While the tool runs its button keeps its width and shows a spinner in place of the title.
        tool_->setText(qs(row.tool->title));
        tool_->setMinimumButtonWidth(tool_->sizeHint().width());
        if (row.tool->running) tool_->setText(QString());
        tool_->setEnabled(row.tool->enabled);
        toolSpinner_->setVisible(row.tool->running);
        toolSpinner_->move((tool_->sizeHint().width() - toolSpinner_->width()) / 2,
                           (tool_->sizeHint().height() - toolSpinner_->height()) / 2);
    }
    chevron_->setVisible(row.chevron.has_value());
    if (row.chevron) static_cast<Chevron*>(chevron_)->setTurned(*row.chevron);

    // Set whether or not the items show, so a row first shown closed has them under its name once opened.
    if (first || before.indent != row.indent) items_->layout()->setContentsMargins(row.indent, 0, 0, 0);
    if (row.showsItems) {
        if (first || before.items != row.items) {
            // Only ticks changed: mark them in place, so the list neither resets nor jumps.
            bool ticksOnly = before.items.size() == row.items.size();
            std::set<std::string> selected;
            for (size_t i = 0; ticksOnly && i < row.items.size(); ++i) {
                FileRowItem a = before.items[i], b = row.items[i];
                a.selected = b.selected;
                ticksOnly = a == b;
                if (b.selected == true) selected.insert(b.row.path);
            }
            if (ticksOnly && list_->model()->rowCount() == static_cast<int>(row.items.size())) {
                list_->model()->setSelection(selected);
            } else {
                list_->model()->setItems(row.items);
            }
        }
        list_->model()->setMaxBytes(row.maxBytes);
        more_->setVisible(row.more.has_value());
        if (row.more) more_->setText(qs(*row.more));
    }
    items_->setVisible(row.showsItems);
    Accessibility::setName(list_, qs(row.name));
    if (awaitingScan_ && !row.spinner) {
        awaitingScan_ = false;
        FocusHandOff::toOutcome(header_, this);
    }
}

} // namespace quillmere

#include "moc_SectionRow.cpp"
