// The settings the core reads back from text: the tray list and the option names.
#include <algorithm>

#include "Settings/DisplayOptions.h"
#include "FuzzSupport.h"

using namespace quillmere;

// The same input is tried as an encoded tray list and as each kind of option name, and text that
// parses as none of them passes without a check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    if (auto items = MenuBarItemConfig::decodeList(text)) {
        // Both sides are decodeList results, so a re-encoded list that no longer decodes fails
        // here just as one that decodes differently does.
        fuzz::check(MenuBarItemConfig::decodeList(MenuBarItemConfig::encodeList(*items)) == items,
                    "a stored tray list reads back the same");
        // This asks only that each metric appears at least once, so a metric listed twice would go
        // unnoticed.
        const auto full = MenuBarItemConfig::withEveryMetric(*items);
        for (auto metric : allMenuMetrics)
            fuzz::check(std::any_of(full.begin(), full.end(), [&](const auto& item) { return item.metric == metric; }),
                        "the completed list holds every metric");
    }
    // A raw value that parses names itself again.
    if (auto v = menuMetricFromString(text)) fuzz::check(toString(*v) == text, "metric name");
    if (auto v = menuItemStyleFromString(text)) fuzz::check(toString(*v) == text, "style name");
    if (auto v = menuBarLayoutFromString(text)) fuzz::check(toString(*v) == text, "layout name");
    if (auto v = temperatureSourceFromString(text)) fuzz::check(toString(*v) == text, "source name");
    if (auto v = appearanceModeFromString(text)) fuzz::check(toString(*v) == text, "appearance name");
    return 0;
}
