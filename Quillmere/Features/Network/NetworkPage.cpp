/*
 * Creates four cards once and then, on each present, asks NetworkPresenter for a view built from
 * the snapshot, the daily totals and the totals since launch. The chart follows the live data and
 * is refreshed before the comparison that skips unchanged views. The notes that come and go stay
 * in their cards and are hidden rather than removed.
 */
#include "Features/Network/NetworkPage.h"

#include <tuple>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = NetworkPresenter;

NetworkPage::NetworkPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::network, parent) {
    Card* throughput = metricCard(P::kThroughputCard, this);
    // The pair comes back with the figures first and the chart second; std::tie assigns the
    // members in that order.
    std::tie(figures_, chart_) = addFiguresAndChart(throughput, 2, 2, 24, P::chart());

    Card* interfaces = metricCard(P::kInterfacesCard, this);
    interfaces_ = new LineList({.rowHeight = 28}, interfaces);
    interfaces->addContent(interfaces_);

    Card* apps = metricCard(P::kAppsCard, this);
    appsNote_ = new UnavailableNote({}, apps);
    apps->addContent(appsNote_);
    apps_ = new LineList(kAppList, apps);
    apps->addContent(apps_);

    Card* connections = metricCard(P::kConnectionsCard, this);
    // This text is constant, so no member keeps the note; noConnections_ below gets its text from
    // the view.
    connections->addContent(new UnavailableNote(qs(P::kConnectionsNote), connections));
    noConnections_ = new Label({}, Theme::font(TextStyle::body), Foreground::secondary, connections);
    noConnections_->setWordWrap(true);
    connections->addContent(noConnections_);
    connections_ = new LineList({.rowHeight = 28}, connections);
    connections->addContent(connections_);

    for (Card* c : {throughput, interfaces, apps, connections}) addCard(c);
}

void NetworkPage::present(bool relabel) {
    chart_->refresh(model_.live(), relabel);
    auto view = P::present(model_.snapshot(), model_.totals().daily(), model_.totals().launchTotals());
    // The comparison covers the totals too, so more bytes today refill the page even at steady
    // rates, once the formatted text differs. Until the first fill, filled_ keeps the default
    // shown_ from counting as drawn.
    if (filled_ && view == shown_) return;
    setSubtitle(view.subtitle ? std::optional(qs(*view.subtitle)) : std::nullopt);
    figures_->setFigure(0, view.download);
    figures_->setFigure(1, view.upload);
    figures_->setStats(view.totals);

    std::vector<ListLine> interfaces;
    for (const auto& i : view.interfaces)
        interfaces.push_back({.id = i.name, .title = i.displayName, .weight = i.primary ? QFont::DemiBold : QFont::Normal, .detail = i.detail, .figure = i.rates});
    interfaces_->setLines(std::move(interfaces));

    appsNote_->setVisible(view.appsNote.has_value());
    // A missing note becomes an empty text, so the hidden widget holds no outdated reason.
    appsNote_->setReason(qs(view.appsNote.value_or("")));
    apps_->setLines(appLines(view.apps));

    noConnections_->setVisible(view.noConnections.has_value());
    noConnections_->setTextIfChanged(qs(view.noConnections.value_or("")));
    std::vector<ListLine> connections;
    for (const auto& c : view.connections) connections.push_back({.id = c.id, .title = c.process, .figure = c.remote});
    connections_->setLines(std::move(connections));
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere

#include "moc_NetworkPage.cpp"
