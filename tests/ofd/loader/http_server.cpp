/*
 * Serves a few fixed HTTP routes on a loopback port picked by the kernel, for tests that need real
 * network behaviour. The constructor binds and starts an accept thread that gives each connection
 * its own thread running serve, which reads one request, passes its target to respond and then
 * closes the socket. One mutex guards the stop flag, the per-target request counts, the /together
 * counter and the thread list, and the condition variable wakes connections parked in /slow or
 * /together. The destructor stops the accept loop first, then joins every connection thread.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace loadertest {

namespace {

// Stops quietly on the first failed send; MSG_NOSIGNAL turns a vanished peer into an error return
// instead of a SIGPIPE that would end the test process.
void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away
        sent += static_cast<size_t>(n);
    }
}

// Codes outside the four listed get the reason "Error", e.g. 500 gives "HTTP/1.1 500 Error\r\n".
std::string statusLine(int status) {
    const char* reason = status == 200   ? "OK"
                         : status == 302 ? "Found"
                         : status == 404 ? "Not Found"
                         : status == 503 ? "Service Unavailable"
                                         : "Error";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

// extraHeaders must end in CRLF, since only the blank line that ends the header block is added
// after it.
std::string response(int status, const std::string& body, const std::string& extraHeaders = "") {
    return statusLine(status) + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

}  // namespace

// 7 is odd, so (i*7+3) mod 256 takes each byte value exactly once in any 256 consecutive
// positions: i=0 gives 3, i=1 gives 10, i=37 gives 6.
std::string patternBytes(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xff);
    return bytes;
}

HttpServer::HttpServer() {
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back the one it chose.
    address.sin_port = 0;
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd, 16) != 0) {
        close(listenFd);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
    // Started last, so the loop only ever sees listenFd and listenPort already set.
    acceptThread = std::thread(&HttpServer::acceptLoop, this);
}

HttpServer::~HttpServer() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    // Wakes connections parked in /slow or /together so their joins below do not wait out the 30 s
    // or 5 s timeouts.
    changed.notify_all();
    acceptThread.join();
    // No new connection thread starts once the accept loop has ended.
    for (std::thread& connection : connections) connection.join();
    close(listenFd);
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listenPort) + path;
}

int HttpServer::requests(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = requestCounts.find(path);
    return found == requestCounts.end() ? 0 : found->second;
}

void HttpServer::acceptLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
        }
        pollfd waiting{listenFd, POLLIN, 0};
        // The 20 ms poll timeout bounds how long the loop takes to see stopping after the
        // destructor sets it.
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex);
        connections.emplace_back(&HttpServer::serve, this, fd);
    }
}

void HttpServer::serve(int fd) {
    std::string request;
    char chunk[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reads until the blank line ending the headers, the 10 s deadline, or the peer closing; any
    // body is ignored.
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) break;
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0) continue;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
    }
    // "GET /path HTTP/1.1"
    const size_t start = request.find(' ');
    // For "GET /bytes/5 HTTP/1.1", start is 3 and end is 12, so the target is the 8 characters
    // "/bytes/5"; without two spaces nothing is answered.
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end != std::string::npos) respond(fd, request.substr(start + 1, end - start - 1));
    close(fd);
}

void HttpServer::respond(int fd, const std::string& target) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted before routing, keyed by the whole target with its query, so unknown routes are
        // counted too.
        ++requestCounts[target];
    }
    auto startsWith = [&](const std::string& prefix) { return target.rfind(prefix, 0) == 0; };
    auto number = [&](const std::string& prefix) {
        return static_cast<size_t>(std::stoull(target.substr(prefix.size())));
    };
    if (startsWith("/bytes/")) {
        sendAll(fd, response(200, patternBytes(number("/bytes/"))));
    } else if (startsWith("/stream/")) {
        // No Content-Length: the client can only find the end of the body when serve closes the
        // socket.
        sendAll(fd, statusLine(200) + "Connection: close\r\n\r\n");
        const std::string body = patternBytes(number("/stream/"));
        for (size_t offset = 0; offset < body.size(); offset += 8192) {
            sendAll(fd, body.substr(offset, 8192));
        }
    } else if (startsWith("/status/")) {
        sendAll(fd, response(static_cast<int>(number("/status/")), "<html>error page</html>"));
    } else if (target == "/slow") {
        // Announces 10 bytes and sends none, then holds the connection open until the server stops
        // or 30 s pass.
        sendAll(fd, statusLine(200) + "Content-Length: 10\r\n\r\n");
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30), [this] { return stopping; });
    } else if (startsWith("/redirect/")) {
        // "/redirect" is 9 characters, so "/redirect/a/b?q=1" redirects to "/a/b?q=1".
        sendAll(fd, response(302, "", "Location: " + target.substr(9) + "\r\n"));
    } else if (startsWith("/redirect-to?")) {
        sendAll(fd, response(302, "", "Location: " + target.substr(13) + "\r\n"));
    } else if (target == "/together") {
        std::unique_lock<std::mutex> lock(mutex);
        ++togetherInFlight;
        // Wakes a request already waiting here so it can see the count reach two.
        changed.notify_all();
        const bool met = changed.wait_for(lock, std::chrono::seconds(5),
                                          [this] { return stopping || togetherInFlight >= 2; });
        // Unlocked before sending so a slow client does not hold up the other threads' use of the
        // mutex.
        lock.unlock();
        sendAll(fd, met ? response(200, "together") : response(503, "alone"));
    } else {
        sendAll(fd, response(404, "<html>no such route</html>"));
    }
}

}  // namespace loadertest
