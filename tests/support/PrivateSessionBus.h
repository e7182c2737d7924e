#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/EndProcess.h"
#include "support/TempDir.h"

namespace quillmere::test {

// A session bus of the test's own (dbus-daemon), and on it, when asked, a peer: python3-dbusmock's
// notification daemon logging every call it gets, or a program of the test's. Both children end
// with this object. Needs no display; runs as root.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
            problem_ = "dbus-daemon is not installed";
            return;
        }
        daemon_.setProgram(QStringLiteral("/usr/bin/dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address")});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) {
            problem_ = "dbus-daemon did not start";
            return;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address_.isEmpty()) problem_ = "dbus-daemon printed no address";
    }

    ~PrivateSessionBus() {
        if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
        endProcess(peer_);
        endProcess(daemon_);
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus runs; otherwise why it does not.
    const std::string& problem() const { return problem_; }

    QDBusConnection connection() {
        if (name_.isEmpty()) {
            name_ = QStringLiteral("quillmere-test-bus");
            QDBusConnection::connectToBus(address_, name_);
        }
        return QDBusConnection(name_);
    }

    // The bus's address, for programs the test starts on it.
    const QString& address() const { return address_; }

    // Starts the notification peer and waits until it owns its name.
    bool startNotificationPeer() {
        return startPeer(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                          QStringLiteral("notification_daemon"), QStringLiteral("-l"), QString::fromStdString(log_)},
                         QStringLiteral("org.freedesktop.Notifications"));
    }

    // Starts a peer program on this bus (one at a time) and waits until it owns `name`.
    bool startPeer(const QString& program, const QStringList& arguments, const QString& name) {
        if (!problem_.empty()) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        peer_.setProcessEnvironment(env);
        peer_.setProgram(program);
        peer_.setArguments(arguments);
        peer_.start();
        if (!peer_.waitForStarted(5000)) {
            problem_ = program.toStdString() + " did not start";
            return false;
        }
        auto bus = connection();
        for (int i = 0; i < 200; ++i) {
            if (bus.interface()->isServiceRegistered(name)) return true;
            if (peer_.state() == QProcess::NotRunning) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        problem_ = "the peer for " + name.toStdString() + " did not come up (python3-dbusmock installed?): " +
                   peer_.readAllStandardError().toStdString();
        return false;
    }

    // Ends the peer as a crash would (its names go with it).
    void killPeer() {
        peer_.kill();
        peer_.waitForFinished(3000);
    }

    // The peer's log lines of Notify calls, once there are `count` of them or `timeout` has passed.
    std::vector<std::string> notifyCalls(size_t count, double timeout = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        std::vector<std::string> calls;
        for (;;) {
            QCoreApplication::processEvents();
            calls.clear();
            std::ifstream in(log_);
            for (std::string line; std::getline(in, line);)
                if (line.find(" Notify ") != std::string::npos) calls.push_back(line);
            if (calls.size() >= count || std::chrono::steady_clock::now() > deadline) return calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    TempDir dir_;
    std::string log_ = dir_ / "notifications.log";
    QProcess daemon_;
    QProcess peer_;
    QString address_;
    QString name_;
    std::string problem_;
};

} // namespace quillmere::test
