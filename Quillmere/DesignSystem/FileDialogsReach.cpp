#include "DesignSystem/FileDialogsReach.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFile>
#include <QtCore/private/qabstractfileengine_p.h>
#include <QtCore/private/qfsfileengine_p.h>
#include <QtWidgets/private/qfiledialog_p.h>

#include <dirent.h>
#include <sys/stat.h>

#include "Platform/Linux/HomeFolder.h"
#include "Platform/Linux/MountRoots.h"
#include "Platform/Linux/PathWalk.h"

namespace quillmere::FileDialogs {

namespace {

enum class Place {
    elsewhere,   // looked at as usual
    localFolder, // listed name by name
    distantRoot, // the mount point of a volume that may not answer
    beyond,      // on such a volume
};

// Where an absolute path leads, found by a walk that never steps onto such a volume.
Place placeOf(const std::string& path) {
    VolumeReach reach;
    if (path.empty() || path.front() != '/' || !reach.anyDistant()) return Place::elsewhere;
    const auto real = PathWalk::real(path, &reach);
    if (const auto& stop = reach.stop()) return real && *real == stop->at ? Place::distantRoot : Place::beyond;
    if (!real) return Place::elsewhere;
    // Every link on the way is resolved and nothing of it is on such a volume: a look stays here.
    struct stat st {};
    return ::stat(real->c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? Place::localFolder : Place::elsewhere;
}

// A path on a volume that may not answer, answered without asking it.
class Unasked final : public QAbstractFileEngine {
public:
    Unasked(QString path, bool folder) : path_(std::move(path)), folder_(folder) {}

    FileFlags fileFlags(FileFlags type) const override {
        if (!folder_) return {};
        const FileFlags folder = ExistsFlag | DirectoryType | ReadOwnerPerm | ExeOwnerPerm | ReadUserPerm | ExeUserPerm;
        return folder & type;
    }
    QString fileName(FileName name) const override {
        const qsizetype slash = path_.lastIndexOf(u'/');
        switch (name) {
        case BaseName: return path_.mid(slash + 1);
        case PathName:
        case AbsolutePathName:
        case CanonicalPathName: return slash <= 0 ? QStringLiteral("/") : path_.left(slash);
        case DefaultName:
        case AbsoluteName:
        case CanonicalName: return path_;
        default: return {};
        }
    }
    void setFileName(const QString& file) override { path_ = file; }
    bool isRelativePath() const override { return false; }
    bool caseSensitive() const override { return true; }
    bool open(QIODevice::OpenMode, std::optional<QFile::Permissions>) override { return false; }

private:
    QString path_;
    bool folder_;
};

// The names in a folder as the kernel lists them, but for those leading onto a volume that may not
// answer (its mount point, a link there): Qt stats every entry it lists, past any handler, so
// those are never handed on. Such a folder is still chosen by typing its path.
class Names final : public QAbstractFileEngineIterator {
public:
    using QAbstractFileEngineIterator::QAbstractFileEngineIterator;

    bool hasNext() const override {
        read();
        return next_ < names_.size();
    }
    QString next() override {
        if (!hasNext()) return {};
        current_ = names_[next_++];
        return currentFilePath();
    }
    QString currentFileName() const override { return current_; }

private:
    void read() const {
        if (read_) return;
        read_ = true;
        const std::string at = QFile::encodeName(path()).toStdString();
        DIR* folder = ::opendir(at.c_str());
        if (!folder) return;
        MountRoots roots;
        const std::vector<std::string> distant = roots.distantIn(::dirfd(folder));
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (std::find(distant.begin(), distant.end(), name) != distant.end()) continue;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                const Place place = placeOf(at + "/" + name);
                if (place == Place::distantRoot || place == Place::beyond) continue;
            }
            names_.push_back(QFile::decodeName(name.c_str()));
        }
        ::closedir(folder);
    }

    mutable bool read_ = false;
    mutable std::vector<QString> names_;
    size_t next_ = 0;
    QString current_;
};

class ListedByName final : public QFSFileEngine {
public:
    using QFSFileEngine::QFSFileEngine;
    Iterator* beginEntryList(QDir::Filters filters, const QStringList& names) override { return new Names(filters, names); }
};

} // namespace

// Asked by Qt, from any thread, for every path one of its file classes is made for.
struct UnaskedVolumes::Handler final : QAbstractFileEngineHandler {
    explicit Handler(Below below) : below(below) {}

    QAbstractFileEngine* create(const QString& fileName) const override {
        switch (placeOf(QFile::encodeName(fileName).toStdString())) {
        case Place::elsewhere: return nullptr;
        case Place::localFolder: return new ListedByName(fileName);
        case Place::distantRoot: return new Unasked(fileName, true);
        case Place::beyond: return new Unasked(fileName, below == Below::folder);
        }
        return nullptr;
    }

    const Below below;
};

UnaskedVolumes::UnaskedVolumes(Below below) : handler_(std::make_unique<Handler>(below)) {}

UnaskedVolumes::~UnaskedVolumes() = default;

bool UnaskedVolumes::anyMounted() { return VolumeReach().anyDistant(); }

void firstToRoot() { QFileDialogPrivate::setLastVisitedDirectory(QUrl::fromLocalFile(QDir::rootPath())); }

bool asksUnansweringVolume(const std::string& path) {
    const Place place = placeOf(RealPath::standardized(path));
    return place == Place::distantRoot || place == Place::beyond;
}

std::optional<QString> unaskedFolder(const QString& typed, const QString& shown) {
    if (typed.isEmpty()) return std::nullopt;
    QString path = typed;
    if (path == u'~' || path.startsWith(QStringLiteral("~/"))) path = QDir::homePath() + path.mid(1);
    else if (!path.startsWith(u'/')) path = shown + u'/' + path;
    const std::string standard = RealPath::standardized(QFile::encodeName(path).toStdString());
    if (!asksUnansweringVolume(standard)) return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(standard));
}

} // namespace quillmere::FileDialogs
