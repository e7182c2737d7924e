/*
 * Chooses what the analysis controls show, in order of precedence: a running scan, then a finished
 * analysis, then the first-time prompt.
 */
#include "Features/Storage/Components/ScanControlsPresenter.h"

#include "Features/Storage/Components/StorageFormat.h"
#include "Utilities/Formatters.h"

namespace quillmere::ScanControlsPresenter {

View present(bool scanning, const std::optional<ScanProgress>& progress, std::optional<Date> finished, Date now,
             const std::function<std::string(int64_t)>& grouped) {
    if (scanning) {
        // Stays until the first progress arrives, so a scan that has just begun does not claim 0
        // files.
        std::string text = "Starting\u2026";
        if (progress) {
            // Without a grouping function the count is written plainly, 12345 rather than 12,345.
            const std::string files = grouped ? grouped(progress->files) : std::to_string(progress->files);
            text = files + " files \u00B7 " + Formatters::storage(progress->bytes);
        }
        return {.scanning = true, .progress = std::move(text), .button = "Stop", .small = true, .action = Action::stop};
    }
    if (finished)
        return {.analyzed = "Analyzed " + StorageFormat::ago(finished, now), .button = "Rescan",
                .symbol = "arrow.clockwise"};
    return {.button = "Analyze Storage", .symbol = "waveform.path.ecg", .prominent = true};
}

} // namespace quillmere::ScanControlsPresenter
