#include "App/LoginItem.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileReplace.h"

namespace quillmere::LoginItem {

std::string entryPath(const Env& env) { return env.configHome + "/autostart/quillmere.desktop"; }

namespace {

constexpr std::string_view kDeleted = " (deleted)";

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string> programPath(const std::string& selfLink) {
    if (const char* image = std::getenv("APPIMAGE"); image && *image)
        return isExecutableFile(image) ? std::optional<std::string>(image) : std::nullopt;
    std::error_code ec;
    std::string path = std::filesystem::read_symlink(selfLink, ec).string();
    if (ec || path.empty()) return std::nullopt;
    // The kernel marks a file that is no longer linked at its path; whatever is at the path now
    // (the upgrade's new file) is the program to start.
    struct stat running {};
    if (path.ends_with(kDeleted) && ::stat(selfLink.c_str(), &running) == 0 && running.st_nlink == 0)
        path.resize(path.size() - kDeleted.size());
    if (!isExecutableFile(path)) return std::nullopt;
    return path;
}

std::string execLine(std::string_view program) {
    // Quoted as an Exec argument, then escaped as a string value of the file.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += "\" --login";
    std::string out;
    for (char c : quoted) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '%': out += "%%"; break;
        // A line break would end the value and start a key of its own.
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::string entryText(std::string_view program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quillmere\n"
           "Exec=" + execLine(program) + "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool isEnabled(const Env& env) {
    const auto entry = DesktopEntryFile::read(entryPath(env));
    return entry && !entry->hidden;
}

void set(bool enabled, const Env& env, const std::optional<std::string>& program) {
    const std::string path = entryPath(env);
    if (!enabled) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) throw std::runtime_error(ec.message());
        return;
    }
    if (!program)
        throw std::runtime_error("Quillmere's program file is no longer where it was started from, so it can't be "
                                 "started at login. Start the installed Quillmere and try again.");
    const QString file = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw std::runtime_error("Couldn't create " + QFileInfo(file).absolutePath().toStdString());
    // Like the removal above, this acts on the entry itself: a link there is replaced, not followed.
    if (const int error = FileReplace::write(path, entryText(*program), FileReplace::Access::asBefore))
        throw std::runtime_error("Couldn't write " + path + ": " + errorText(error));
}

} // namespace quillmere::LoginItem
