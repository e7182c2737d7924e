/*
 * Shows the stored history of a chosen range and writes it out as CSV, PNG or PDF. The widgets are
 * built once; after that, the first showing or a new range takes a number from state_ and posts
 * four queries under it, and each answer goes into state_ and then through apply(). That asks the
 * presenter for a whole view, compares it with shown_ and brings the widgets into line. The
 * exports read the same state_ and ask the store for nothing.
 */
#include "Features/History/HistoryPage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Charts/AxisChart.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/History/HistoryCSV.h"
#include "Features/History/HistoryChartCard.h"
#include "Features/History/HistoryImage.h"
#include "Features/Root/PageFrame.h"
#include "Features/Shared/LocalDate.h"

namespace quillmere {

namespace P = HistoryPresenter;

namespace {

constexpr int kPickerWidth = 260;
constexpr int kExportWidth = 90;
constexpr int kAppIconSize = 24;
// The settings tab that shows where the database lies and why it is not being kept.
const std::string kDataTab = "data";

AppShareRow::Data rowData(const P::AppLine& line) {
    return {.key = line.key, .name = qs(line.name), .value = qs(line.value), .fraction = line.fraction,
            .hue = Hues::cpu, .detail = std::nullopt};
}

} // namespace

// The functions given to appRows_ use appColumn_ and its layout, which the body creates only
// later, so no sync may run before the constructor is done.
HistoryPage::HistoryPage(AppModel& model, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::history), pageHeader(Page::history),
                   {.subtitle = std::nullopt, .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      savePanel_(HistoryExport::savePanel(this)),
      confirmer_(std::make_shared<DialogConfirmer>()),
      appRows_({.key = [](const P::AppLine& line) { return line.key; },
                .make =
                    [this](const P::AppLine& line) {
                        auto* row = new AppShareRow(rowData(line), kAppIconSize, appColumn_);
                        // The column's last item is noApps_, so a new row goes just before it:
                        // with two rows there, count() is 3 and the third row goes in at index 2.
                        static_cast<QVBoxLayout*>(appColumn_->layout())->insertWidget(appColumn_->layout()->count() - 1, row);
                        return row;
                    },
                .update = [](AppShareRow& row, const P::AppLine& line) { row.setData(rowData(line)); },
                .remove =
                    [this](AppShareRow* row) {
                        appColumn_->layout()->removeWidget(row);
                        // Hidden at once because deleteLater() frees the row only when control is
                        // back in the event loop; until then it could still be painted.
                        row->hide();
                        row->deleteLater();
                    }}) {
    auto* accessory = new QWidget(this);
    auto* line = new QHBoxLayout(accessory);
    line->setContentsMargins(0, 0, 0, 0);
    std::vector<QString> ids;
    for (HistoryRange range : allHistoryRanges) ids.push_back(qs(toString(range)));
    picker_ = new SegmentedControl(ids, accessory);
    picker_->setAccessibleName(qs(P::kRange));
    picker_->setFixedWidth(kPickerWidth);
    // The picker is set by the range's enum value but read back through allHistoryRanges, so that
    // array has to keep the enum's order.
    picker_->setCurrent(static_cast<int>(state_.range()));
    connect(picker_, &SegmentedControl::chosen, this,
            [this](int index) { selectRange(allHistoryRanges.at(static_cast<size_t>(index))); });
    line->addWidget(picker_, 0, Qt::AlignVCenter);

    export_ = new Button(qs(P::kExport), Button::Role::secondary, accessory);
    export_->setSymbol("chevron.down", /*trailingSymbol=*/true);
    export_->setOutlined(true); // a menu to pick from, edged as every picker is
    export_->setFixedWidth(kExportWidth);
    menu_ = new QMenu(export_);
    connect(menu_->addAction(qs(P::kExportCSV)), &QAction::triggered, this, &HistoryPage::exportCSV);
    connect(menu_->addAction(qs(P::kExportPNG)), &QAction::triggered, this, [this] { exportImage(true); });
    connect(menu_->addAction(qs(P::kExportPDF)), &QAction::triggered, this, [this] { exportImage(false); });
    export_->setMenu(menu_); // opens on press
    line->addWidget(export_, 0, Qt::AlignVCenter);
    setAccessory(accessory);

    problem_ = new EmptyState(qs(P::kProblemTitle), std::string(P::kProblemSymbol), QString(), this);
    problem_->setAction(qs(P::kOpenDataSettings));
    problem_->hide();
    connect(problem_, &EmptyState::actionChosen, this, [this] { model_.navigation().openSettings(kDataTab); });
    addCard(problem_, CardSpan::full);
    empty_ = new EmptyState(qs(P::kEmptyTitle), std::string(P::kSymbol), qs(P::kEmptyMessage), this);
    addCard(empty_, CardSpan::full);
    // A hidden card is made for every kind, the optional GPU, temperature and battery ones too, so
    // apply() only fills, shows and hides them and their order stays fixed.
    for (const P::Chart& chart : P::blankCharts(model_.settings().rateUnit())) {
        auto* card = new HistoryChartCard(chart, this);
        card->hide();
        addCard(card);
        charts_.push_back(card);
    }
    apps_ = new Card(qs(P::present(state_, {}).appsTitle), std::string(P::kAppsSymbol), nullptr, true, this);
    appColumn_ = new QWidget(apps_);
    auto* column = new QVBoxLayout(appColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    noApps_ = new EmptyState(QString(), "square.grid.2x2", qs(P::kNoApps), EmptyState::Ground::card, appColumn_);
    column->addWidget(noApps_);
    apps_->addContent(appColumn_);
    addCard(apps_);
    connect(&model_, &AppModel::historyErrorChanged, this, &HistoryPage::apply);
    setHasFirstSample(true); // stored history, not the live sample: nothing to wait for
}

std::string HistoryPage::subtitleDate(Date date) { return abbreviatedDateTime(date); }

void HistoryPage::refresh() {
    // The history is loaded when the page first shows; later samples do not reload it.
    if (loaded_) return;
    // Set when the queries are asked, not when they are answered, so a sample that comes in
    // between does not ask them again.
    loaded_ = true;
    load(state_.load(state_.range()));
    apply();
}

void HistoryPage::selectRange(HistoryRange range) {
    picker_->setCurrent(static_cast<int>(range));
    // Choosing the range already loaded does nothing. A choice made before the page first shows
    // still loads, even for the default range, and refresh() then finds loaded_ set and does not
    // load twice.
    if (range == state_.range() && loaded_) return;
    loaded_ = true;
    load(state_.load(range));
    apply(); // the applications card's title changes at once
}

// The four questions in order, on the model's worker; each answer is shown as it comes, unless a
// newer range was chosen meanwhile.
void HistoryPage::load(uint64_t asked) {
    const Date now = Clock::now();
    const Date since = now - seconds(state_.range());
    // Each query holds its own reference to the store and captures nothing of the page, so the
    // store lives as long as a query still waits.
    const std::shared_ptr<HistoryStore> history = model_.history();
    model_.post(this, [history, since, now] { return history->systemRows(since, now); },
                [this, asked](std::vector<SystemRow> rows) {
                    if (state_.setRows(asked, std::move(rows))) apply();
                });
    model_.post(this, [history, since] { return history->topApps(since, P::kTopLimit); },
                [this, asked](std::vector<AppUsageSummary> top) {
                    if (state_.setTop(asked, std::move(top))) apply();
                });
    model_.post(this, [history] { return history->earliestSample(); }, [this, asked](std::optional<Date> earliest) {
        if (state_.setEarliest(asked, earliest)) apply();
    });
    model_.post(this, [history] { return history->sizeOnDisk(); }, [this, asked](uint64_t size) {
        if (state_.setSize(asked, size)) apply();
    });
}

void HistoryPage::apply() {
    P::View view = P::present(state_, {.retentionDays = model_.settings().retentionDays(),
                                       .rateUnit = model_.settings().rateUnit(),
                                       .date = &HistoryPage::subtitleDate,
                                       .historyError = model_.historyError(),
                                       .now = Clock::now()});
    // The default shown_ has an empty appsTitle, which present() never gives, so the first call
    // goes through; later, an answer that changes nothing on the page stops here.
    if (view == shown_) return;
    if (view.subtitle != shown_.subtitle)
        setSubtitle(view.subtitle ? std::optional<QString>(qs(*view.subtitle)) : std::nullopt);
    if (view.problem) problem_->setTexts(qs(view.problem->title), qs(view.problem->message));
    // A problem may stand over charts but not beside the empty state, since present() sets
    // collecting only when there is no problem.
    problem_->setVisible(view.problem.has_value());
    empty_->setVisible(view.collecting);
    for (HistoryChartCard* card : charts_) {
        // Matched by kind, not by position, because the view leaves out optional charts without
        // figures: with no GPU, the network chart is at index 3 in the view but its card at index
        // 4 in charts_.
        const auto it = std::find_if(view.charts.begin(), view.charts.end(),
                                     [card](const P::Chart& c) { return c.kind == card->chart().kind; });
        if (it != view.charts.end()) card->setChart(*it);
        card->setVisible(it != view.charts.end());
    }
    apps_->setTitle(qs(view.appsTitle));
    appRows_.sync(view.apps);
    noApps_->setVisible(view.noApps);
    // Moved last, as the subtitle check needs the old view and the steps above still read the new
    // one.
    shown_ = std::move(view);
}

void HistoryPage::exportCSV() {
    // The dialogs run event loops of their own, in which this page may go.
    const QPointer<HistoryPage> alive(this);
    // Local copies, because the members go with the page: if it is destroyed while a dialog is
    // open, the panel function and the confirmer must last until destination() returns.
    const auto panel = savePanel_;
    const auto confirmer = confirmer_;
    const auto chosen =
        HistoryExport::destination(panel, *confirmer, qs(P::csvName(state_.range())), qs(P::kCSVFilter), QStringLiteral("csv"));
    if (!chosen || !alive) return;
    const QString& path = *chosen;
    // These are the rows as stored, not the evened buckets that the charts are drawn from.
    const std::string text = historyCSV(state_.rows());
    const auto error = HistoryExport::write(
        path,
        [&text](QIODevice& file) {
            // A short write counts as a failure, as does -1: 4,096 bytes taken of 5,000 gives
            // false. An empty text passes, 0 being equal to 0.
            return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
        },
        QString());
    if (error) failed(path, *error);
}

void HistoryPage::exportImage(bool png) {
    const QPointer<HistoryPage> alive(this);
    const auto panel = savePanel_;
    const auto confirmer = confirmer_;
    const auto chosen = HistoryExport::destination(panel, *confirmer, qs(P::imageName(state_.range())),
                                                   qs(png ? P::kPNGFilter : P::kPDFFilter),
                                                   png ? QStringLiteral("png") : QStringLiteral("pdf"));
    if (!chosen || !alive) return;
    const QString& path = *chosen;
    // Even with fewer than two rows (the page then shows its empty state) the cards are drawn.
    HistoryImage image(P::heading(state_.range()), P::charts(state_.rows(), model_.settings().rateUnit()));
    const auto error = HistoryExport::write(
        path,
        [&image, png](QIODevice& file) {
            if (!png) return image.writePDF(&file);
            // The PNG is drawn in memory first, so a null picture is caught before saving. The
            // format is named because a bare device has no file suffix to tell it from.
            const QImage picture = image.image();
            return !picture.isNull() && picture.save(&file, "PNG");
        },
        qs(P::kNotDrawn));
    if (error) failed(path, *error);
}

// The alert names the file without its folder, and an empty reason becomes a general sentence in
// exportFailed(). Both exports call this last, so neither touches the page after the alert.
void HistoryPage::failed(const QString& path, const QString& reason) {
    runAlert(P::exportFailed(ss(QFileInfo(path).fileName()), ss(reason)), this);
}

} // namespace quillmere

#include "moc_HistoryPage.cpp"
