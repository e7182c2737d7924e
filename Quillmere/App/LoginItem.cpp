#include "App/LoginItem.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "Platform/Linux/DesktopEntries.h"

namespace quillmere::LoginItem {

std::string entryPath(const Env& env) { return env.configHome + "/autostart/quillmere.desktop"; }

std::string programPath() {
    if (const char* image = std::getenv("APPIMAGE"); image && *image) return image;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("quillmere") : self.string();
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

void set(bool enabled, const Env& env, const std::string& program) {
    const std::string path = entryPath(env);
    if (!enabled) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) throw std::runtime_error(ec.message());
        return;
    }
    const QString file = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw std::runtime_error("Couldn't create " + QFileInfo(file).absolutePath().toStdString());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error(out.errorString().toStdString());
    out.write(QByteArray::fromStdString(entryText(program)));
    if (!out.commit()) throw std::runtime_error(out.errorString().toStdString());
}

} // namespace quillmere::LoginItem
