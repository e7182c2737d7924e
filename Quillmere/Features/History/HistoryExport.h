#pragma once

#include <functional>
#include <optional>

#include <QString>

class QIODevice;
class QWidget;

namespace quillmere {
class Confirmer;
}

// Saving the history page's exports: the save panel, and the write, which replaces what is at the
// destination (a link itself, never its target) only with a complete file and leaves it untouched
// otherwise.
namespace quillmere::HistoryExport {

// Asks where to save: the suggested name and one filter; absent when the user cancelled.
using SavePanel = std::function<std::optional<QString>(const QString& suggestedName, const QString& filter)>;

// QFileDialog, starting in the folder chosen last (first the Documents folder); it asks nothing
// about an existing file, destination() does.
SavePanel savePanel(QWidget* parent);

// The chosen path with `extension` ("csv") appended when it lacks it.
QString withExtension(const QString& path, const QString& extension);

// Asks where to save and gives the path that will be written: the panel's answer with
// `extension` added when it lacks it. When something is at that path (a link too, dangling or
// not; a folder is left to the write's error), the user is asked about replacing it, and "Cancel"
// opens the panel again on its name. Absent when the user cancelled the panel.
std::optional<QString> destination(const SavePanel& panel, Confirmer& confirmer, const QString& suggestedName,
                                   const QString& filter, const QString& extension);

// Writes what `produce` puts on the device to `path` as a new file, replacing what was there (an
// existing file keeps its permissions); the error text when any step failed (`produce` returning
// false counts as `failure`), in which case nothing at `path` changed.
std::optional<QString> write(const QString& path, const std::function<bool(QIODevice&)>& produce,
                             const QString& failure);

} // namespace quillmere::HistoryExport
