#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace loadertest {

namespace {

// Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a write to a closed
// peer return an error instead of raising SIGPIPE, and that error just ends the response.
void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;  // the client went away
        sent += static_cast<size_t>(n);
    }
}

// Only the four statuses the routes use get their own reason phrase; any other code, such as 500
// from /status/500, is sent with the reason Error.
std::string statusLine(int status) {
    const char* reason = status == 200   ? "OK"
                         : status == 302 ? "Found"
                         : status == 404 ? "Not Found"
                         : status == 503 ? "Service Unavailable"
                                         : "Error";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

// count bytes of patternBytes, sent a piece at a time (bodies may be large).
void sendPattern(int fd, size_t count) {
    // Pieces of 65536 bytes mean /bytes/N never holds all N bytes in memory at once.
    constexpr size_t PIECE = size_t{1} << 16;
    std::string piece;
    for (size_t offset = 0; offset < count; offset += PIECE) {
        piece.resize(std::min(PIECE, count - offset));
        for (size_t i = 0; i < piece.size(); ++i) {
            // Computed from the absolute offset, so the stream matches patternBytes(count) byte
            // for byte; for example byte 1 is (1 * 7 + 3) & 0xff = 10.
            piece[i] = static_cast<char>(((offset + i) * 7 + 3) & 0xff);
        }
        const size_t before = piece.size();
        size_t sent = 0;
        // Same partial-send loop as sendAll. A failed send ends the whole pattern, so the client
        // gets fewer bytes than announced.
        while (sent < before) {
            const ssize_t n = send(fd, piece.data() + sent, before - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client went away
            sent += static_cast<size_t>(n);
        }
    }
}

// extraHeaders must already end in CRLF, because only the blank line that ends the head follows
// it.
std::string response(int status, const std::string& body, const std::string& extraHeaders = "") {
    return statusLine(status) + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

}  // namespace

// Example: count 3 gives the bytes 3, 10 and 17.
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
    // Port 0 lets the kernel choose a free port; getsockname below reads the chosen one back into
    // listenPort.
    address.sin_port = 0;
    // A backlog of 16 lets several loader connections queue while the accept loop is between
    // polls.
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd, 16) != 0) {
        close(listenFd);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
    acceptThread = std::thread(&HttpServer::acceptLoop, this);
}

HttpServer::~HttpServer() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so a thread waiting on changed with a predicate cannot miss the
        // change between its check and its sleep.
        stopping = true;
    }
    changed.notify_all();
    acceptThread.join();
    // No new connection thread starts once the accept loop has ended.
    for (std::thread& connection : connections) connection.join();
    // Closed only after every thread has ended, because acceptLoop polls and accepts on this
    // descriptor until it sees stopping.
    close(listenFd);
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listenPort) + path;
}

// Uses find rather than operator[], so asking about an unseen path returns 0 and leaves the map
// unchanged.
int HttpServer::requests(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = requestCounts.find(path);
    return found == requestCounts.end() ? 0 : found->second;
}

void HttpServer::acceptLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The flag is checked between polls of at most 20 ms, which bounds how long the
            // destructor's join waits.
            if (stopping) return;
        }
        pollfd waiting{listenFd, POLLIN, 0};
        // A timeout or an interrupted poll just loops back to the stop check.
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex);
        // Each thread is stored so the destructor can join it.
        connections.emplace_back(&HttpServer::serve, this, fd);
    }
}

void HttpServer::serve(int fd) {
    std::string request;
    char chunk[4096];
    // The 10-second deadline ends the reading for a client that never completes its request head;
    // whatever arrived is still parsed below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) break;
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0) continue;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // Zero means the client closed and a negative value means an error; both end the reading.
        if (n <= 0) break;
        request.append(chunk, static_cast<size_t>(n));
    }
    // "GET /path HTTP/1.1"
    const size_t start = request.find(' ');
    // Example: for "GET /bytes/10 HTTP/1.1", start is 3 and end is 13, so the target is the 9
    // characters "/bytes/10". Without two spaces nothing is answered and the socket is just
    // closed.
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end != std::string::npos) respond(fd, request.substr(start + 1, end - start - 1));
    close(fd);
}

void HttpServer::respond(int fd, const std::string& target) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted before routing, so every parsed request counts, including those that end in 404
        // or get no answer.
        ++requestCounts[target];
    }
    auto startsWith = [&](const std::string& prefix) { return target.rfind(prefix, 0) == 0; };
    auto number = [&](const std::string& prefix) {
        // std::stoull reads the leading digits after the prefix: /late/250 gives 250.
        return static_cast<size_t>(std::stoull(target.substr(prefix.size())));
    };
    if (startsWith("/bytes/")) {
        const size_t count = number("/bytes/");
        sendAll(fd, statusLine(200) + "Content-Length: " + std::to_string(count) +
                        "\r\nConnection: close\r\n\r\n");
        sendPattern(fd, count);
    } else if (startsWith("/stream/")) {
        // No Content-Length, so the client can only tell where the body ends from the close in
        // serve.
        sendAll(fd, statusLine(200) + "Connection: close\r\n\r\n");
        sendPattern(fd, number("/stream/"));
    } else if (startsWith("/late/")) {
        const auto delay = std::chrono::milliseconds(number("/late/"));
        // The delayed body is sent when the wait ended by time or because the client left; during
        // a stop nothing is sent.
        if (!waitWhileConnected(fd, delay)) sendAll(fd, response(200, patternBytes(100)));
    } else if (startsWith("/silent")) {
        // Sends nothing and keeps the socket open for up to 120 s, until the client leaves or the
        // server stops.
        waitWhileConnected(fd, std::chrono::seconds(120));
    } else if (startsWith("/trickle")) {
        // Announces 100000 bytes, then sends one x a second. It stops on a server stop or when a
        // send fails, for example after the client has closed.
        sendAll(fd, statusLine(200) + "Content-Length: 100000\r\n\r\n");
        for (int i = 0; i < 100000; ++i) {
            if (waitWhileConnected(fd, std::chrono::seconds(1))) break;
            if (send(fd, "x", 1, MSG_NOSIGNAL) != 1) break;
        }
    } else if (startsWith("/status/")) {
        sendAll(fd, response(static_cast<int>(number("/status/")), "<html>error page</html>"));
    } else if (target == "/slow") {
        sendAll(fd, statusLine(200) + "Content-Length: 10\r\n\r\n");
        std::unique_lock<std::mutex> lock(mutex);
        // Holds the connection open without any body bytes for up to 30 s, or until the destructor
        // sets stopping.
        changed.wait_for(lock, std::chrono::seconds(30), [this] { return stopping; });
    } else if (startsWith("/redirect/")) {
        // substr(9) drops "/redirect" but keeps the slash, so /redirect/bytes/20 sends Location:
        // /bytes/20.
        sendAll(fd, response(302, "", "Location: " + target.substr(9) + "\r\n"));
    } else if (startsWith("/redirect-to?")) {
        // substr(13) drops the whole "/redirect-to?" prefix and uses the rest unchanged as the
        // Location.
        sendAll(fd, response(302, "", "Location: " + target.substr(13) + "\r\n"));
    } else if (target == "/together") {
        std::unique_lock<std::mutex> lock(mutex);
        // togetherInFlight is never decreased, so once two /together requests have arrived, every
        // later one is answered 200 at once.
        ++togetherInFlight;
        // Wakes a first request that is already waiting, so it sees the count reach 2.
        changed.notify_all();
        const bool met = changed.wait_for(lock, std::chrono::seconds(5),
                                          [this] { return stopping || togetherInFlight >= 2; });
        // Released before sending so a slow client does not hold the mutex other threads need.
        lock.unlock();
        sendAll(fd, met ? response(200, "together") : response(503, "alone"));
    } else {
        sendAll(fd, response(404, "<html>no such route</html>"));
    }
}

}  // namespace loadertest

namespace loadertest {

// Returns true only when stopping was seen; a timeout and a client that closed both return false,
// so callers cannot tell those two apart.
bool HttpServer::waitWhileConnected(int fd, std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    char byte;
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return true;
        }
        pollfd waiting{fd, POLLIN, 0};
        // If the socket is readable and recv gives 0 or an error, the client has closed. Bytes
        // that do arrive are read one at a time, thrown away, and the wait goes on.
        if (poll(&waiting, 1, 20) > 0 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) return false;
    }
    return false;
}

FullQueue::FullQueue() {
    listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listening < 0 || bind(listening, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listening, 0) != 0 ||
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listening >= 0) close(listening);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    // Never accepted: these fill the queue (a backlog of 0 holds one).
    for (int& client : waiting) {
        // Non-blocking, so connect returns at once instead of blocking on a queue that has no
        // room.
        client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Gives the non-blocking connects 200 ms to reach the listener before the constructor returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

FullQueue::~FullQueue() {
    for (const int client : waiting) {
        if (client >= 0) close(client);
    }
    close(listening);
}

}  // namespace loadertest
