// Terminal I/O for the programs that run without a window: text to stderr, lines from stdin,
// typed without echo when stdin is a terminal.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "secure.h"

namespace crv {

// True when stdin is a terminal, so that a person can answer prompts.
bool StdinIsTerminal();

// Write all of text to stderr or stdout.
void WriteStderr(const std::string& text);
void WriteStdout(const std::string& text);
// Write a prompt to stderr; after PromptsFollowStdin, to the terminal of stdin when stderr goes
// elsewhere (a log file) and stdin is a terminal, where the person typing the answer sees it.
void WritePrompt(const std::string& text);
void PromptsFollowStdin();

// Reads one line from stdin without its line end. With echo off and stdin a terminal, the typed
// characters are not shown. Returns 1, or 0 at end of input with nothing read, or 0 with nothing
// when *abort (a run's abort flag, may be null) is raised while it waits (Ctrl-C during a run).
int ReadLine(std::string* line, const std::atomic<uint32_t>* abort, bool echo = true);
// The same for a secret (a key or password): typed without echo, held in a Secret only.
int ReadSecretLine(Secret* line, const std::atomic<uint32_t>* abort);

}  // namespace crv
