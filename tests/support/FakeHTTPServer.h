/*
 * Lets tests talk to a real socket whose answers they script. A factory binds and listens before
 * it builds the object, so a client can connect as soon as it has the pointer; one thread then
 * accepts, reads, records and answers connections one after another. The handler runs on that
 * thread, so a slow one delays the next client. Requests are shared with the test under a mutex,
 * while held connections belong to the serving thread until the destructor has joined it.
 */
#pragma once

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillmere::test {

// A tiny HTTP peer on a unix socket or on 127.0.0.1 (an ephemeral port), served by one thread
// until it is destroyed. Each connection's request (up to its blank line) is recorded and handed
// to the handler, whose reply is written raw.
class FakeHTTPServer {
public:
    struct Reply {
        std::optional<std::string> bytes; // absent: never answer
        bool keepOpen = false;            // hold the connection after answering
    };
    using Handler = std::function<Reply(const std::string& request)>;

    // A whole HTTP answer with a JSON body.
    static std::string http(const std::string& body, const std::string& status = "200 OK") {
        // The length counts bytes, so a body of {} is announced as 2.
        return "HTTP/1.0 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static Handler answering(const std::string& body) {
        return [body](const std::string&) { return Reply{http(body)}; };
    }

    // Null when the socket can't be set up, for instance because a file already exists at the
    // path, which makes bind fail.
    static std::unique_ptr<FakeHTTPServer> onUnixSocket(const std::string& path, Handler handler) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
        // The constructor is private, out of reach of make_unique. Port 0 stands for no TCP port.
        return std::unique_ptr<FakeHTTPServer>(new FakeHTTPServer(fd, 0, std::move(handler)));
    }

    static std::unique_ptr<FakeHTTPServer> onLoopback(Handler handler) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address leaves its port at 0, so the kernel picks a free one at bind and getsockname
        // reads it back.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<FakeHTTPServer>(new FakeHTTPServer(fd, ntohs(address.sin_port), std::move(handler)));
    }

    // A socket file with nothing listening behind it, as an engine that died leaves.
    static bool makeStaleSocket(const std::string& path) {
        auto server = onUnixSocket(path, {});
        return server != nullptr; // destroying it closes the socket and leaves the file
    }

    ~FakeHTTPServer() {
        // The flag ends the loop between connections and the byte wakes a poll that has no
        // timeout. Joining comes before the closes, so the thread never uses a closed descriptor.
        stop_ = true;
        char byte = 0;
        [[maybe_unused]] auto n = ::write(wake_[1], &byte, 1);
        if (thread_.joinable()) thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    uint16_t port() const { return port_; }
    // A copy, as the serving thread may append at any moment.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    FakeHTTPServer(int listenFd, uint16_t port, Handler handler)
        : listen_(listenFd), port_(port), handler_(std::move(handler)) {
        if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
        // Started last, once the wake pipe that the loop polls is in place.
        thread_ = std::thread([this] { serve(); });
    }

    void serve() {
        while (!stop_) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            handle(client);
        }
    }

    void handle(int client) {
        std::string request;
        char buffer[4096];
        // Bytes after the blank line are kept only if they came in the same read. After two silent
        // seconds or an early close, whatever arrived is still recorded and handled.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd fd{client, POLLIN, 0};
            if (::poll(&fd, 1, 2000) <= 0) break;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        {
            // Recorded before the answer goes out, so a client that has its reply finds its
            // request listed.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // An empty handler behaves like a reply without bytes: the client is left waiting.
        Reply reply = handler_ ? handler_(request) : Reply{};
        if (reply.bytes) {
            size_t done = 0;
            while (done < reply.bytes->size()) {
                // Send may take only part of the bytes, hence the loop; without MSG_NOSIGNAL a
                // client that has hung up would end the test process with SIGPIPE.
                ssize_t n = ::send(client, reply.bytes->data() + done, reply.bytes->size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        }
        // Closing would show the client an end of stream, so an unanswered connection stays open
        // until the destructor.
        if (!reply.bytes || reply.keepOpen) held_.push_back(client);
        else ::close(client);
    }

    int listen_;
    uint16_t port_;
    Handler handler_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace quillmere::test
