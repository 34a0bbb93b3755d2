// The failure convention: a message text from the string table, filled with the operation's
// name and arguments, appended to the context's log when one is open, shown through its host,
// and its number left as the calling thread's last error code.
//
// One return convention holds throughout: a routine returns 1 (or a count, a handle, a node) on
// success and 0 (or nullptr) on failure. After a failure the last error code holds the message
// number that was reported, or the reason a caller can test; 0 with a last error code of 0 means
// "nothing to do" where a routine says so (no container, the end of the members).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "job.h"

namespace crv {

// One argument of a message: text or a number. The formatter takes the conversion from the
// message text and the value from here, so a mismatched type can never read a wrong value.
struct MsgArg {
  MsgArg(const char* s) : is_text(true), text(s ? s : "") {}
  MsgArg(const std::string& s) : is_text(true), text(s) {}
  MsgArg(int v) : number(v) {}
  MsgArg(long v) : number(v) {}
  MsgArg(long long v) : number(v) {}
  MsgArg(unsigned v) : number(v) {}
  MsgArg(unsigned long v) : number(static_cast<long long>(v)) {}
  MsgArg(unsigned long long v) : number(static_cast<long long>(v)) {}

  bool is_text = false;
  std::string text;
  long long number = 0;
};

// Fills a printf-style text (%s, %d, %i, %u, %x, %X with flags, width and l/ll/h modifiers,
// and %%) from args; a missing argument prints as nothing or 0.
std::string FormatMsg(const std::string& format, std::initializer_list<MsgArg> args);

// The text of message id with its first %s filled by "op()" and the rest by args.
std::string MessageText(unsigned id, const char* op, std::initializer_list<MsgArg> args);

enum ReportFlags { kReportLog = 1, kReportShow = 2, kReportLogAndShow = 3 };

// Reports a failure of operation op with message id: appended to the context's log (kReportLog)
// when one is open, shown in a message box captioned "op()" (kReportShow), and the last error
// code set to id. Returns 0 so that a failing operation can return its report.
int ReportFailure(const Context& ctx, const char* op, unsigned id,
                  std::initializer_list<MsgArg> args, int flags = kReportLogAndShow);

// Shows a message box through the context's host; returns the answer (OK when there is none).
int ShowMessage(const Context& ctx, const std::string& caption, const std::string& text, int icon);

// Appends text and CR LF to an open log in one write. Returns 1, or 0 (errno set) when the
// write failed; 0 with errno 0 when there is no open log.
int AppendLogLine(LogRecord* log, const std::string& text);

// The last error code belongs to the calling thread, as the operating system's own last-error
// value does: a failure on one thread never decides Failed() on another.
void SetLastErrorCode(uint32_t code);
uint32_t GetLastErrorCode();
// An operation failed when it returned 0 and left a non-zero last error code.
inline bool Failed(int result) {
  return result == 0 && GetLastErrorCode() != 0;
}

}  // namespace crv
