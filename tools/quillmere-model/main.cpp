// Runs the application model headless on this machine and prints what it holds, as one JSON line
// every --every seconds and once at the end.
//
//   quillmere-model [--seconds N] [--every S] [--window] [--popover] [--page KEY]... [--set KEY=TEXT]...
//
// --seconds N    how long to sample (default 60); 0 only applies --set and prints.
// --every S      print a line every S seconds (default 10).
// --window, --popover, --page KEY   the demand: what the interface would be showing.
// --set KEY=TEXT assign a preference from the text its key holds in the settings file
//                (--set 'rateUnit="bits"', --set backgroundInterval=10); written at once.
//
// It uses the user's own settings file and history database ($XDG_CONFIG_HOME/Quillmere,
// $XDG_DATA_HOME/Quillmere): point those variables elsewhere to keep them apart. Stops on
// SIGINT/SIGTERM, writing the closed minutes as the program does at quit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "App/AppModel.h"
#include "App/SignalQuit.h"

using namespace quillmere;

namespace {

// Answers bad arguments on stderr and returns 2, so a parsing branch can end main with `return
// usage()`.
int usage() {
    std::fprintf(stderr, "usage: quillmere-model [--seconds N] [--every S] [--window] [--popover] [--page KEY]... "
                         "[--set KEY=TEXT]...\n");
    return 2;
}

// Today's and the launch totals both go through here, so the two objects in a line have the same
// keys in the same order.
nlohmann::ordered_json totals(const Totals& t) {
    return {{"diskRead", t.diskRead}, {"diskWrite", t.diskWrite}, {"netIn", t.netIn}, {"netOut", t.netOut},
            {"energyWh", t.energyWh}};
}

// A missing value becomes JSON null instead of dropping its key, so a reader finds the same
// top-level keys in each line.
template <typename T>
nlohmann::ordered_json optional(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Builds one line's document from the model's accessors without driving the model. The ordered
// type keeps keys as they are added here, which makes successive lines easy to compare by eye.
nlohmann::ordered_json describe(AppModel& model) {
    nlohmann::ordered_json j;
    j["ticks"] = model.ticks();
    j["hasFirstSample"] = model.hasFirstSample();
    j["interval"] = model.snapshot().interval;
    // The reference must be done with before the next key goes into `j`: ordered_json holds its
    // members in a vector, so adding one can move this object. The arrays below follow the same
    // pattern.
    auto& series = j["series"] = nlohmann::ordered_json::object();
    for (LiveKey key : allLiveKeys) {
        const auto& points = model.live().points(key);
        // The span is the time between the oldest and newest point, so points at 100, 110 and 120
        // give 20. A single point gives 0 as well; an empty series is told apart by its count of 0
        // and a null last value.
        series[std::string(toString(key))] = {
            {"points", points.size()},
            {"span", points.empty() ? 0.0 : points.back().time - points.front().time},
            {"last", points.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(points.back().value)}};
    }
    auto& cores = j["coreHistory"] = nlohmann::ordered_json::array();
    // Only the length of each entry is printed, not the loads themselves.
    for (const auto& loads : model.live().coreHistory()) cores.push_back(loads.size());
    j["cpuAverage5m"] = optional(model.average(LiveKey::cpu, 300));

    auto& alerts = j["alerts"] = nlohmann::ordered_json::array();
    for (const auto& a : model.alerts().alerts())
        alerts.push_back({{"date", a.date}, {"kind", toString(a.kind)}, {"severity", toString(a.severity)},
                          {"title", a.title}, {"body", a.body}});
    auto& insights = j["insights"] = nlohmann::ordered_json::array();
    for (const auto& i : model.insights()) insights.push_back(i.title);
    auto& health = j["health"] = nlohmann::ordered_json::array();
    for (const auto& h : model.health()) health.push_back({{"name", h.name}, {"label", h.label}});
    j["statusSummary"] = model.statusSummary();

    const auto& daily = model.totals().daily();
    j["todayTotals"] = totals(daily.today);
    j["cpuAverageToday"] = optional(daily.cpuAverageToday);
    // Both arms of the conditional need one type, hence the explicit ordered_json around the null.
    j["gpuToday"] = daily.gpuToday ? nlohmann::ordered_json{{"avg", daily.gpuToday->avg}, {"peak", daily.gpuToday->peak}}
                                   : nlohmann::ordered_json(nullptr);
    j["typicalDrainPerHour"] = optional(daily.typicalDrainPerHour);
    j["launchTotals"] = totals(model.totals().launchTotals());

    const auto& demand = model.demand();
    j["demand"] = {{"windowVisible", demand.windowVisible}, {"popoverVisible", demand.popoverVisible},
                   {"pages", demand.pages}};
    j["engineInterval"] = model.engine().nextInterval();
    j["runningApps"] = model.runningApps().apps();
    j["applications"] = model.snapshot().applications.size();
    j["history"] = model.history()->path();
    const auto& historyError = model.historyError();
    j["historyError"] = historyError ? nlohmann::ordered_json{{"message", historyError->message}, {"date", historyError->date}}
                                     : nlohmann::ordered_json(nullptr);
    j["settings"] = model.settings().fileName().toStdString();
    const auto& p = model.settings().values();
    j["preferences"] = {{"temperatureUnit", toString(p.temperatureUnit)},
                        {"rateUnit", toString(p.rateUnit)},
                        {"cpuScale", toString(p.cpuScale)},
                        {"backgroundInterval", p.backgroundInterval},
                        {"foregroundInterval", p.foregroundInterval},
                        {"retentionDays", p.retentionDays},
                        {"idleThresholdHours", p.idleThresholdHours},
                        {"notificationsEnabled", p.notificationsEnabled}};
    return j;
}

// The flush matters when stdout is a pipe or a file: it is then block buffered, and lines would
// otherwise reach the reader late and in batches.
void print(AppModel& model) {
    std::puts(describe(model).dump().c_str());
    std::fflush(stdout);
}

} // namespace

// Parses the whole command line, builds the model, applies the assignments, then either prints
// once or samples under the event loop. Returns 2 for bad arguments or a refused preference,
// otherwise 0.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before the model is made, because Qt derives its application data paths and default
    // settings location from these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));

    double seconds = 60;
    double every = 10;
    bool window = false, popover = false;
    std::vector<std::string> pages;
    // Collected first and applied after parsing, so a mistake later on the command line leaves the
    // settings untouched.
    std::vector<std::pair<QString, QString>> assignments;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing the loop's own `i`, whatever that argument looks
        // like, and gives null at the end of the command line.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--seconds" || arg == "--every") {
            const char* v = value();
            char* end = nullptr;
            const double number = v ? std::strtod(v, &end) : -1;
            // The null test comes first because `end` is still null when there was no value.
            // Trailing text is refused, so "10s" stops at the "s" and fails, and the negated
            // comparison also turns away NaN, which strtod accepts.
            if (!v || *end != '\0' || !(number >= 0)) return usage();
            (arg == "--seconds" ? seconds : every) = number;
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--popover") {
            popover = true;
        } else if (arg == "--page") {
            const char* v = value();
            if (!v) return usage();
            pages.emplace_back(v);
        } else if (arg == "--set") {
            const char* v = value();
            // A missing value turns into empty text, which has no "=" and so ends in the usage
            // message like any other malformed assignment.
            const std::string text = v ? v : "";
            const auto equals = text.find('=');
            if (equals == std::string::npos) return usage();
            // Splits at the first "=" only, so the text may contain more of them: "a=b=c" assigns
            // "b=c" to "a".
            assignments.emplace_back(QString::fromStdString(text.substr(0, equals)),
                                     QString::fromStdString(text.substr(equals + 1)));
        } else {
            return usage();
        }
    }

    AppModel model;
    // Applied in the order given. The first refused key ends the program, and the assignments
    // before it remain made.
    for (const auto& [key, text] : assignments) {
        if (!model.settings().assignStored(key, text)) {
            std::fprintf(stderr, "quillmere-model: %s is no preference that can be set\n", key.toUtf8().constData());
            return 2;
        }
    }
    // Returns before the demand is set and before start(), so this line shows a model that has not
    // been started from here.
    if (seconds == 0) {
        model.settleWorker(2); // the history is opened there
        print(model);
        return 0;
    }

    SignalQuit signalQuit;
    // The window, popover and pages are declared before start(), so sampling begins with the
    // demand already known.
    model.setWindowVisible(window);
    model.setPopoverVisible(popover);
    for (const auto& page : pages) model.registerPage(page);
    model.start();

    QTimer progress;
    // With --every 0 the timer never starts and only the closing line is printed. The timer fires
    // from the event loop on this thread, so a line is printed between events.
    if (every > 0) {
        QObject::connect(&progress, &QTimer::timeout, &model, [&model] { print(model); });
        // Timers take whole milliseconds: 2.5 seconds becomes 2500.
        progress.start(static_cast<int>(every * 1000));
    }
    // Ends exec() when the time is up; the closing steps below run once the loop has returned.
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    QCoreApplication::exec();

    // Shutdown comes first, then the wait for the worker, and the last line is printed after both
    // so that it describes the model once its closing work is behind it.
    model.shutdown(2);
    model.settleWorker(2);
    print(model);
    return 0;
}
