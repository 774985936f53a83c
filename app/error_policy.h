// What a JSON or template error does to the run: it is logged and the process
// ends at once. No output file is ever written after one of them, because the
// package is only written when the conversion job closes its archive.
#pragma once

#include <exception>
#include <string>

// Routes every error of the JSON library to jsonErrorExit. Call once, first thing.
void installJsonErrorPolicy();

// Logs "json parsing error: <text>" (after the detail line of parse and
// out-of-range errors) and ends the process with status 1.
[[noreturn]] void jsonErrorExit(const std::exception& error);

// Logs "tp parsing error: <message> at row:<line> col:<column> " and ends the
// process with status 1: a template that cannot be rendered produces no document.
[[noreturn]] void templateErrorExit(const std::string& message, unsigned line, unsigned column);

// Ends the run with a JSON-policy error of our own making (a template function
// given a value it cannot handle), logged like the library's errors.
[[noreturn]] void jsonValueErrorExit(const std::string& message);
