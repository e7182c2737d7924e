/*
 * Shows the state of an analysis next to one button that either starts or stops it. With a model,
 * each change signal rebuilds a whole view through the presenter, and setView() applies it if it
 * differs from the one shown. Clicks go the other way, as signals connected to the model's
 * methods. The button's meaning lives in view_.action, so label and effect change together.
 */
#include "Features/Storage/Components/ScanControls.h"

#include <QHBoxLayout>
#include <QLocale>

#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "App/Storage/StorageModel.h"

namespace quillmere {

namespace P = ScanControlsPresenter;

ScanControls::ScanControls(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    spinner_ = new Spinner(this);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    progress_ = new Label(QString(), Theme::font(TextStyle::callout), Foreground::secondary, this);
    progress_->setSingleLine(true);
    row->addWidget(progress_, 0, Qt::AlignVCenter);
    analyzed_ = new Label(QString(), Theme::font(TextStyle::callout), Foreground::secondary, this);
    analyzed_->setSingleLine(true);
    row->addWidget(analyzed_, 0, Qt::AlignVCenter);
    button_ = new Button(QString(), Button::Role::primary, this);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // The action is read at the time of the click, so this one connection serves both Analyze and
    // Stop.
    connect(button_, &Button::clicked, this, [this] {
        if (view_.action == P::Action::stop) emit stopChosen();
        else emit analyzeChosen();
    });
    setPlainToolTip(this, qs(P::kTooltip));
    button_->setAccessibleDescription(qs(P::kTooltip)); // the row's tooltip, heard with the button
    // Gives a usable first state without a model: not scanning and no finish date yields the
    // Analyze Storage button. The empty grouping function is not called on that path.
    setView(P::present(false, std::nullopt, std::nullopt, 0, {}));
}

ScanControls::ScanControls(StorageModel& store, QWidget* parent) : ScanControls(parent) { follow(store); }

// The model is held by reference in the lambda, and this widget is the connections' context, so
// they end when the widget is destroyed. The final apply() is needed because the model may already
// be scanning or hold a result, with no signal to come.
void ScanControls::follow(StorageModel& store) {
    const auto apply = [this, &store] {
        const auto& scan = store.scan();
        setView(P::present(store.scanning(), store.progress(), scan ? std::optional(scan->finished) : std::nullopt,
                           Clock::now(), &ScanControls::grouped));
    };
    connect(&store, &StorageModel::scanningChanged, this, apply);
    connect(&store, &StorageModel::progressChanged, this, apply);
    connect(&store, &StorageModel::scanChanged, this, apply);
    connect(this, &ScanControls::analyzeChosen, &store, &StorageModel::analyze);
    connect(this, &ScanControls::stopChosen, &store, &StorageModel::cancelAnalysis);
    apply();
}

std::string ScanControls::grouped(int64_t count) { return QLocale().toString(static_cast<qlonglong>(count)).toStdString(); }

void ScanControls::setView(const P::View& view) {
    // shown_ lets the first view through even if it equals the default view_; otherwise the
    // children would keep their initial visibility and texts.
    if (shown_ && view == view_) return;
    shown_ = true;
    view_ = view;
    spinner_->setVisible(view.scanning);
    progress_->setVisible(view.scanning);
    progress_->setTextIfChanged(qs(view.progress));
    // While scanning the view carries no analyzed text, so this label gives way to the spinner and
    // progress.
    analyzed_->setVisible(view.analyzed.has_value());
    analyzed_->setTextIfChanged(qs(view.analyzed.value_or(std::string())));
    button_->setText(qs(view.button));
    button_->setSymbol(view.symbol);
    button_->setRole(view.prominent ? Button::Role::primary : Button::Role::secondary);
    button_->setControlSize(view.small ? Button::Size::small : Button::Size::regular);
    Accessibility::setName(button_, qs(view.button));
}

} // namespace quillmere

#include "moc_ScanControls.cpp"
