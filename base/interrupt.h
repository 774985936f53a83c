// Interrupts: SIGINT, SIGTERM and SIGHUP end a run at once and leave nothing
// behind. The handler removes the temporary files registered here (the
// package being written), writes one line to the log, and exits with status
// 128 + the signal number; it only calls async-signal-safe functions. The main
// thread takes these signals: every other thread is started with them blocked.
#pragma once

#include <signal.h>

#include <string>

// Installs the handlers. Called first in main, before any thread exists.
void installInterruptHandlers();

// The handler writes its line to a duplicate of fd (the log file), kept open
// until the process ends; -1 stops that.
void logInterruptsTo(int fd);

// Blocks the three signals on the calling thread while it lives. A thread
// started meanwhile inherits the mask, so it never takes them.
class InterruptsBlocked {
  public:
    InterruptsBlocked();
    ~InterruptsBlocked();
    InterruptsBlocked(const InterruptsBlocked&) = delete;
    InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

  private:
    sigset_t previous;
};

// A temporary file an interrupt removes. The caller creates the file and
// registers it with interrupts blocked, so that no interrupt falls between the
// two. False (nothing registered) when the path is longer than PATH_MAX or
// too many are registered; the caller then gives the file up.
bool registerTemporaryFile(const std::string& path);
void unregisterTemporaryFile(const std::string& path);

// Removes every registered temporary file, for an end of the process that
// runs no destructors (the error policy's).
void removeTemporaryFiles();

// Renames a registered temporary file to its final path, untouchable by an
// interrupt while it happens. Once it is in place the run's result exists:
// an interrupt after that no longer ends the run. 0, or the errno of the
// rename (the temporary file then stays registered).
int moveIntoPlace(const std::string& temporaryPath, const std::string& finalPath);

// Whether moveIntoPlace has put the run's result in place.
bool resultIsInPlace();
