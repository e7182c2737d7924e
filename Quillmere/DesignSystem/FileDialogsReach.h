#pragma once

#include <memory>
#include <optional>

#include <QString>

// How far the file dialogs look. Qt's own dialog looks at every path it is handed or finds: it
// stats what is typed as it is typed, and its model's thread stats every entry of each folder it
// lists, a folder holding a mount point included. On a volume that may not answer (a network
// share whose link is cut, a FUSE volume whose driver stopped) such a look waits in the kernel
// until the volume answers, beyond any kill: on the main thread the window freezes; on the model's
// thread the dialog's end waits on it, and the program never ends either, its window up.
namespace quillmere::FileDialogs {

// While one lives, whatever Qt's file classes are asked about a path on such a volume (by the
// mount table, links followed without entering one) is answered without asking the volume: its
// mount point is a folder with nothing in it, and so is what lies below for a folder chooser,
// whose button takes only what it sees as a folder; for a save panel what lies below is absent.
// Every other folder is listed name by name, leaving out the entries that lead onto such a
// volume, which Qt would stat past any answer given here: such a folder is chosen by typing its
// path. Where no such volume is mounted, Qt looks as it always does.
class UnaskedVolumes {
public:
    enum class Below { folder, absent };
    explicit UnaskedVolumes(Below below);
    ~UnaskedVolumes();
    UnaskedVolumes(const UnaskedVolumes&) = delete;
    UnaskedVolumes& operator=(const UnaskedVolumes&) = delete;

    // Whether any volume that may not answer is mounted now.
    static bool anyMounted();

private:
    struct Handler;
    std::unique_ptr<Handler> handler_;
};

// Sends the next file dialog made in this process first to "/". Qt's dialog goes, as it is made,
// to the folder the last one showed (this process's, else the one kept in the user's settings)
// and watches it before the watch can be turned off; a watch on a folder of a volume that may not
// answer waits on it in the kernel.
void firstToRoot();

// Whether a look at the absolute `path` would ask a volume that may not answer.
bool asksUnansweringVolume(const std::string& path);

// The folder `typed` names when it lies on such a volume: made absolute from `shown` (the folder
// the dialog shows), "~" standing for home, "." and ".." taken out, its links left as written.
// None for any other path, which the dialog looks at itself.
std::optional<QString> unaskedFolder(const QString& typed, const QString& shown);

} // namespace quillmere::FileDialogs
