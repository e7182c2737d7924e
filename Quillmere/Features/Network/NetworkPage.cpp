#include "Features/Network/NetworkPage.h"

#include <QHBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = NetworkPresenter;

namespace {

// A name (and a detail) at the leading end, a figure at the trailing end, in the callout font.
class PairRow final : public QWidget {
public:
    PairRow(const QString& name, bool semibold, const std::optional<QString>& detail, QWidget* parent) : QWidget(parent) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto* label = new Label(name, Theme::font(TextStyle::callout, semibold ? QFont::DemiBold : QFont::Normal),
                                Foreground::primary, this);
        label->setSingleLine(true);
        line->addWidget(label, 0, Qt::AlignVCenter);
        if (detail) {
            auto* d = new Label(*detail, Theme::font(TextStyle::caption), Foreground::secondary, this);
            d->setSingleLine(true);
            line->addWidget(d, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        figure_ = new Label({}, Theme::font(TextStyle::callout), Foreground::secondary, this);
        line->addWidget(figure_, 0, Qt::AlignVCenter);
    }
    void setFigure(const QString& text) { figure_->setTextIfChanged(text); }

private:
    Label* figure_ = nullptr;
};

} // namespace

NetworkPage::NetworkPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::network, parent) {
    Card* throughput = metricCard(P::kThroughputCard, this);
    figures_ = new FigureRow(2, 2, 24, throughput);
    throughput->addContent(figures_);
    chart_ = new MetricChart(P::chart(), throughput);
    throughput->addContent(chart_);

    Card* interfaces = metricCard(P::kInterfacesCard, this);
    interfaces_ = new KeyedColumn(10, interfaces);
    interfaces->addContent(interfaces_);

    Card* apps = metricCard(P::kAppsCard, this);
    appsNote_ = new UnavailableNote({}, apps);
    apps->addContent(appsNote_);
    apps_ = new AppRowColumn(false, apps);
    apps->addContent(apps_);

    Card* connections = metricCard(P::kConnectionsCard, this);
    connections->addContent(new UnavailableNote(qs(P::kConnectionsNote), connections));
    noConnections_ = new Label({}, Theme::font(TextStyle::body), Foreground::secondary, connections);
    noConnections_->setWordWrap(true);
    connections->addContent(noConnections_);
    connections_ = new KeyedColumn(8, connections);
    connections->addContent(connections_);

    for (Card* c : {throughput, interfaces, apps, connections}) addCard(c);
    begin();
}

void NetworkPage::refresh(bool relabel) {
    chart_->refresh(model_.live());
    if (relabel) chart_->relabel();
    auto view = P::present(model_.snapshot(), model_.totals().daily(), model_.totals().launchTotals());
    if (filled_ && view == shown_) return;
    setSubtitle(view.subtitle ? std::optional(qs(*view.subtitle)) : std::nullopt);
    figures_->setFigure(0, view.download);
    figures_->setFigure(1, view.upload);
    figures_->setStats(view.totals);

    std::vector<std::string> ids;
    for (const auto& i : view.interfaces) ids.push_back(i.name + (i.primary ? "\n*" : ""));
    interfaces_->sync(
        ids,
        [&](size_t i, QWidget* parent) {
            const auto& it = view.interfaces[i];
            return new PairRow(qs(it.displayName), it.primary, qs(it.detail), parent);
        },
        [&](QWidget* w, size_t i) { static_cast<PairRow*>(w)->setFigure(qs(view.interfaces[i].rates)); });

    appsNote_->setVisible(view.appsNote.has_value());
    appsNote_->setReason(qs(view.appsNote.value_or("")));
    apps_->setRows(view.apps);

    noConnections_->setVisible(view.noConnections.has_value());
    noConnections_->setTextIfChanged(qs(view.noConnections.value_or("")));
    ids.clear();
    for (const auto& c : view.connections) ids.push_back(c.id + '\n' + c.process);
    connections_->sync(
        ids, [&](size_t i, QWidget* parent) { return new PairRow(qs(view.connections[i].process), false, std::nullopt, parent); },
        [&](QWidget* w, size_t i) { static_cast<PairRow*>(w)->setFigure(qs(view.connections[i].remote)); });
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere
