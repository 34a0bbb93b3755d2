// Terminal I/O for the programs that run without a window: text to stderr, lines from stdin,
// typed without echo when stdin is a terminal.
#pragma once
#include <string>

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
// when the job's abort flag is raised while it waits (Ctrl-C during a run).
int ReadLine(std::string* line, bool echo = true);
