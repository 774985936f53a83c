// What a JSON or template error does to the run: it is logged and the process
// ends at once. No output file is ever written after one of them, because the
// package is only written when the conversion job closes its archive.
#pragma once

#include <exception>
#include <string>

// Ends the process at once with the status, from any thread. Every line
// logged so far is written to the log first, and standard output and error
// are flushed; a temporary output file is removed. The run's threads are not
// waited for and no destructor runs, so none of them can find what it uses
// destroyed under it. A second thread that gets here meanwhile waits for the
// first to end the process.
[[noreturn]] void endProcess(int status);

// While it lives, an error that ends the run before the log exists also
// writes one line on standard error: "paginor: <subject>: <error>".
class EarlyErrorSubject {
  public:
    explicit EarlyErrorSubject(std::string subject);
    ~EarlyErrorSubject();
    EarlyErrorSubject(const EarlyErrorSubject&) = delete;
    EarlyErrorSubject& operator=(const EarlyErrorSubject&) = delete;

  private:
    std::string subject;
};

// Routes every error of the JSON library to jsonErrorExit. Call once, first thing.
void installJsonErrorPolicy();

// Logs "json parsing error: <text>" (after the detail line of parse and
// out-of-range errors) and ends the process with status 1.
[[noreturn]] void jsonErrorExit(const std::exception& error);

// Logs "tp parsing error: <message> at row:<line> col:<column> " and ends the
// process with status 1: a template that cannot be rendered produces no document.
[[noreturn]] void templateErrorExit(const std::string& message, unsigned line, unsigned column);

// Ends the run with a JSON-policy error of our own making (a template function
// given a value it cannot handle), logged like the library's errors. Without
// the policy installed it throws std::runtime_error, as the library would.
[[noreturn]] void jsonValueErrorExit(const std::string& message);

// Ends the run over an input that cannot be used (a file that is a directory
// or too large, text that is not UTF-8, a limit of the run reached): logs the
// message at LOG_ERROR, or writes it on standard error while no log exists,
// and ends the process with status 1.
[[noreturn]] void inputErrorExit(const std::string& message);
