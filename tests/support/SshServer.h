#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmere::test {

// Where a program lives, sbin folders included; empty when it isn't installed.
inline std::string installedProgram(const std::string& name) {
    for (const char* folder : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// The name of the user this process runs as; empty when the user database doesn't know it.
inline std::string processUser() {
    const passwd* user = ::getpwuid(::geteuid());
    return user ? user->pw_name : std::string();
}

// Why no SshServer can run here, or empty when one can.
inline std::string sshServerMissing() {
    for (const char* program : {"sshd", "ssh-keygen", "ssh"})
        if (installedProgram(program).empty())
            return std::string(program) + " not installed (openssh-server, scripts/install-deps)";
    if (processUser().empty()) return "this process's user has no name to log in with";
    // sshd started by root parts each session into a process of the "sshd" user.
    if (::geteuid() == 0 && ::getpwnam("sshd") == nullptr) return "no \"sshd\" user for sshd's privilege separation";
    return {};
}

// A real sshd on 127.0.0.1 at a free port, run as this process's user and letting in only that
// user, with a key of its own: its host and user keys, configuration and log are made in `dir`.
// Run by root, sshd wants its privilege separation folder /run/sshd; where the machine has none it
// is made on a tmpfs over /run, so make the server in a mount namespace of its own
// (withPrivateMounts). Ended when the object goes.
//
// Across a network, sshd runs in a network namespace of its own, another computer as far as the
// caller can tell, reached over a link of its own (veth) at kRemoteHost: what the link carries can
// be dropped (dropPackets), as when a laptop leaves the network its share is on. The caller must be
// in a network namespace of its own too (FuseMount makes one), which the link goes away with.
class SshServer {
public:
    static constexpr const char* kLocalHost = "127.0.0.1";
    static constexpr const char* kRemoteHost = "10.213.0.2";
    static constexpr const char* kNearHost = "10.213.0.1";

    explicit SshServer(const std::string& dir, bool acrossNetwork = false) : dir_(dir), acrossNetwork_(acrossNetwork) {
        std::filesystem::create_directories(dir_);
        if (!makeKeys() || !privilegeSeparationFolder()) return;
        // A port free a moment ago may be taken before sshd binds it: another one then. In a
        // network of its own every port is free.
        for (int attempt = 0; attempt < (acrossNetwork_ ? 1 : 5) && pid_ < 0; ++attempt) start();
    }
    ~SshServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    bool running() const { return pid_ > 0; }
    // Why it isn't running.
    const std::string& failure() const { return failure_; }
    int port() const { return port_; }
    const std::string& user() const { return user_; }
    const char* host() const { return acrossNetwork_ ? kRemoteHost : kLocalHost; }

    // Every packet between the caller and the server is dropped, or goes through again: a client
    // waits on an answer that doesn't come, as over a cut link, until the link is back. In the
    // caller's network namespace.
    bool dropPackets(bool drop) {
        if (!drop) return shell("nft delete table inet quillmere-test") == 0;
        return shell("nft add table inet quillmere-test && "
                     "nft 'add chain inet quillmere-test in { type filter hook input priority 0; policy drop; }' && "
                     "nft 'add chain inet quillmere-test out { type filter hook output priority 0; policy drop; }'") == 0;
    }
    // What ssh, and sshfs on its behalf, takes to log in here: no configuration or agent of the
    // user's, this server's key known, the test's own key and no question asked.
    std::vector<std::string> clientOptions() const {
        return {"-F", "/dev/null", "-p", std::to_string(port_), "-o", "IdentityFile=" + dir_ + "/user_key",
                "-o", "IdentitiesOnly=yes", "-o", "IdentityAgent=none", "-o", "BatchMode=yes",
                "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + dir_ + "/known_hosts",
                "-o", "LogLevel=ERROR"};
    }

private:
    static int shell(const std::string& command) {
        return std::system(("PATH=/usr/sbin:/sbin:/usr/bin:/bin; { " + command + "; } >/dev/null 2>&1").c_str());
    }
    std::string read(const std::string& name) const {
        std::ifstream file(dir_ + "/" + name);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool makeKeys() {
        for (const char* key : {"host_key", "user_key"})
            if (shell("ssh-keygen -q -t ed25519 -N '' -C quillmere-test -f '" + dir_ + "/" + key + "'") != 0) {
                failure_ = "ssh-keygen could not make a key";
                return false;
            }
        std::ofstream(dir_ + "/authorized_keys") << read("user_key.pub");
        return true;
    }

    bool privilegeSeparationFolder() {
        if (::geteuid() != 0 || ::access("/run/sshd", F_OK) == 0) return true;
        if (::mount("quillmere-test", "/run", "tmpfs", 0, "size=1m,mode=755") != 0 || ::mkdir("/run/sshd", 0755) != 0) {
            failure_ = "no /run/sshd could be made for sshd";
            return false;
        }
        return true;
    }

    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0) ::close(fd);
        return port;
    }

    void start() {
        port_ = freePort();
        user_ = processUser();
        const std::string config = dir_ + "/sshd_config";
        std::ofstream(config) << "ListenAddress " << host() << "\nPort " << port_ << "\nHostKey " << dir_
                              << "/host_key\nPidFile " << dir_ << "/sshd.pid\nAuthorizedKeysFile " << dir_
                              << "/authorized_keys\nAllowUsers " << user_
                              << "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                                 "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                                 "Subsystem sftp internal-sftp\n";
        std::ofstream(dir_ + "/known_hosts") << "[" << host() << "]:" << port_ << " " << read("host_key.pub");
        const std::string log = dir_ + "/sshd.log";
        const std::string program = installedProgram("sshd");
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t caller = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(logFd, STDERR_FILENO);
            // Its own network, linked to the caller's: one end of the link here, the other there.
            if (acrossNetwork_ &&
                (::unshare(CLONE_NEWNET) != 0 ||
                 shell(std::string("ip link add qs0 type veth peer name qc0 netns ") + std::to_string(caller) +
                       " && ip addr add " + kRemoteHost + "/24 dev qs0 && ip link set qs0 up && ip link set lo up && "
                       "nsenter -t " + std::to_string(caller) + " -n sh -c 'ip addr add " + kNearHost +
                       "/24 dev qc0 && ip link set qc0 up'") != 0)) {
                static constexpr char kNoLink[] = "no link to a network of its own could be made\n";
                [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kNoLink, sizeof kNoLink - 1);
                ::_exit(126);
            }
            // sshd re-executes itself, so it is started by its full path.
            ::execl(program.c_str(), program.c_str(), "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (logFd >= 0) ::close(logFd);
        // Listening once it says so; a port taken meanwhile ends it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid > 0 && std::chrono::steady_clock::now() < giveUp) {
            if (read("sshd.log").find("Server listening on") != std::string::npos) {
                pid_ = pid;
                return;
            }
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                failure_ = "sshd ended: " + read("sshd.log");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        failure_ = "sshd did not start listening";
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::string dir_;
    bool acrossNetwork_ = false;
    std::string user_;
    std::string failure_;
    int port_ = -1;
    pid_t pid_ = -1;
};

} // namespace quillmere::test
