// A small HTTP/1.1 server on 127.0.0.1 for the loader's tests. Each
// connection gets its own thread and one response; the routes:
//   /bytes/N       200 with N bytes of patternBytes and a Content-Length
//   /stream/N      200 with N bytes of patternBytes, no length, ended by closing
//   /status/C      status C with a small HTML body
//   /slow          200 whose announced body never arrives
//   /redirect/P    302 to the path P (rest of the path, query kept)
//   /redirect-to?U 302 to the absolute URL U
//   /together      200 "together" once two such requests are in flight at
//                  the same time, 503 when the second does not come within 5 s
#pragma once

#include <atomic>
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

}  // namespace loadertest
