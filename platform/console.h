// The standard error stream as a display: whether a person watches it, and how wide it is.
#pragma once

namespace crv {

// True when stderr is a terminal.
bool StderrIsTerminal();

// Columns of the terminal on stderr; 80 when unknown.
int StderrColumns();

}  // namespace crv
