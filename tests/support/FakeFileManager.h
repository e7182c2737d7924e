#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include "support/TempDir.h"

namespace quillmere::test {

// A file manager on the bus: records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    QString startupId;

    // Takes the file manager's name and path on `bus`; whether both were granted.
    bool publish(QDBusConnection& bus) {
        return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

public slots:
    void ShowItems(const QStringList& uris, const QString& startup) {
        shown = uris;
        startupId = startup;
    }
};

// A private session bus with nothing to start on demand, so no real file manager can answer.
// Its daemon ends with this object.
class PrivateBus {
public:
    explicit PrivateBus(const TempDir& dir) {
        const auto config = dir.write("bus.conf", "<busconfig><type>session</type>"
                                                  "<listen>unix:tmpdir=" + dir.path() + "</listen><auth>EXTERNAL</auth>"
                                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                                  "</busconfig>");
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + QString::fromStdString(config)});
        if (daemon_.waitForReadyRead(5000)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace quillmere::test
