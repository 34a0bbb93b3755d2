// The log files: the program log and the decryption list, each kept as a working copy in a
// temporary folder while the program runs and merged back over its file at the end.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "choices.h"
#include "job.h"

namespace crv {

// Kinds of MergeAndCloseLogFile.
enum LogKind { kLogFile = 0, kDecryptionList = 1 };

// Copies target (when it exists) to a new working copy in folder (the system temporary folder
// when empty) and opens it for appending. Returns the record, or nullptr after reporting.
std::unique_ptr<LogRecord> CreateFileLog(Context& ctx, const std::string& target,
                                         const std::string& folder);

// Appends text and CR LF to log. Returns 1; 0 without a message when there is no open log, 0
// after showing 2001 (never logged) when the write failed.
int AddMsgToLog(Context& ctx, LogRecord* log, const std::string& text);

// AddMsgToLog of a run line that needs level needed (kSummary for run summaries, kAll for
// per-file lines) under the operation's logging level. Returns 1 when left out.
int AddRunLineToLog(Context& ctx, LogRecord* log, LogLevel level, LogLevel needed,
                    const std::string& text);

// Closes the working copy and copies it over target. While that fails it reports 2013 and asks
// ctx's host for another name; a cancel loses this instance's lines. Saved under another name
// after a login, it offers to store that name as the "LogFile" or "ListFile" setting. The
// working copy is deleted and the record freed; when it was ctx's log, ctx logs no more (any
// other pointer to it is its owner's to clear). Returns 1; *merged_to receives the name the
// lines went to, empty when they were lost.
int MergeAndCloseLogFile(Context& ctx, std::unique_ptr<LogRecord> log, const std::string& target,
                         int kind, std::string* merged_to = nullptr);

// Cuts the file at path to its last max_kb x 1024 bytes when it is longer. Returns 1, or 0
// after reporting.
int LimitLogFileSize(Context& ctx, const std::string& path, uint32_t max_kb);

// The local date and time as "date , time": the long date, or with short_date the short one,
// and the 24-hour time with seconds.
std::string TimeStampText(bool short_date = false);

// The program log's lifecycle from the current settings: open the working copy of "LogFile" in
// the encryption temporary folder and write the start line; at exit the stop line, the merge and,
// when "Limit LogFile Size" is on, the trimming. Failures are shown through ctx's host.
std::unique_ptr<LogRecord> OpenProgramLog(Context& ctx);
void CloseProgramLog(Context& ctx, std::unique_ptr<LogRecord> log);

}  // namespace crv
