// A small HTTP/1.1 server on 127.0.0.1 for the loader's tests. Each
// connection gets its own thread and one response; the routes:
//   /bytes/N       200 with N bytes of patternBytes and a Content-Length
//   /stream/N      200 with N bytes of patternBytes, no length, ended by closing
//   /status/C      status C with a small HTML body
//   /slow          200 whose announced body never arrives
//   /late/MS       200 with 100 bytes of patternBytes, sent MS milliseconds
//                  after the request (a server that takes its time to answer)
//   /silent        no answer at all (the request is read, nothing is sent)
//   /trickle       200 with a long announced body sent one byte a second
//   /redirect/P    302 to the path P (rest of the path, query kept)
//   /redirect-to?U 302 to the absolute URL U
//   /together      200 "together" once two such requests are in flight at
//                  the same time, 503 when the second does not come within 5 s
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loadertest {

// Deterministic bytes covering every byte value.
std::string patternBytes(size_t count);

class HttpServer {
  public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return listenPort; }
    std::string url(const std::string& path) const;
    // How many requests asked for this path (query included).
    int requests(const std::string& path);

  private:
    void acceptLoop();
    void serve(int fd);
    void respond(int fd, const std::string& target);
    // Waits up to the time until the server stops or the client goes away;
    // true when the server stops.
    bool waitWhileConnected(int fd, std::chrono::milliseconds time);

    int listenFd = -1;
    int listenPort = 0;
    std::thread acceptThread;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int togetherInFlight = 0;
    std::map<std::string, int> requestCounts;
    std::vector<std::thread> connections;
};

// A port on 127.0.0.1 whose queue of connections is full: the system drops
// further connection requests, so a client never gets a connection.
class FullQueue {
  public:
    FullQueue();
    ~FullQueue();
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/a.png"; }

  private:
    int listening = -1;
    int port = 0;
    int waiting[3] = {-1, -1, -1};
};

}  // namespace loadertest
