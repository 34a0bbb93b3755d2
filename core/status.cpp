// Message formatting, failure reports and log lines.
#include "status.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "host.h"
#include "string_table.h"

namespace crv {

namespace {
// Copies plain characters and turns "%%" into "%". Each conversion consumes the next argument in
// order, and a missing one prints as empty text or 0. Flags and width are kept, while h and l are
// dropped and replaced by ll, so every integer is formatted as long long.
std::string FormatArgs(const std::string& format, const MsgArg* next, const MsgArg* end) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Conversion: flags, width, length modifiers, type.
    std::string conversion = "%";
    while (i < format.size() && std::string("-+ #0").find(format[i]) != std::string::npos)
      conversion += format[i++];
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') conversion += format[i++];
    while (i < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
    // A format that ends inside a conversion drops that partial conversion.
    if (i >= format.size()) break;
    char type = format[i++];
    const MsgArg* arg = next != end ? next++ : nullptr;
    char buffer[64];
    switch (type) {
      case 's': {
        // A numeric argument given to %s is printed as decimal text.
        std::string text = arg ? (arg->is_text ? arg->text : std::to_string(arg->number)) : "";
        conversion += 's';
        // The buffer holds the text plus 64 bytes, so padding is limited to what fits in that
        // room.
        std::vector<char> wide(text.size() + 64);
        std::snprintf(wide.data(), wide.size(), conversion.c_str(), text.c_str());
        out += wide.data();
        break;
      }
      case 'd':
      case 'i':
        conversion += "lld";
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), arg ? arg->number : 0LL);
        out += buffer;
        break;
      case 'u':
      case 'x':
      case 'X': {
        // A negative value is shown as the 32-bit word it stands for.
        long long v = arg ? arg->number : 0;
        // For example, -1 prints as ffffffff with %x and as 4294967295 with %u.
        unsigned long long u = v < 0 ? static_cast<unsigned long long>(v) & 0xFFFFFFFFULL
                                     : static_cast<unsigned long long>(v);
        conversion += type == 'u' ? "llu" : (type == 'x' ? "llx" : "llX");
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), u);
        out += buffer;
        break;
      }
      default:
        // Any other type letter, such as c or f, is copied literally with its flags and width, and
        // it still consumes an argument.
        out += conversion;
        out += type;
    }
  }
  return out;
}
}  // namespace

std::string FormatMsg(const std::string& format, std::initializer_list<MsgArg> args) {
  return FormatArgs(format, args.begin(), args.end());
}

// For an id without a string the fallback yields, for example, "Open() : error 42". The operation
// name plus "()" always takes the first argument slot.
std::string MessageText(unsigned id, const char* op, std::initializer_list<MsgArg> args) {
  const char* format = LoadString(id);
  std::string text = format ? format : "%s : error " + std::to_string(id);
  // The operation's name fills the first %s; the arguments fill the rest.
  std::vector<MsgArg> all;
  all.reserve(args.size() + 1);
  all.emplace_back(std::string(op) + "()");
  all.insert(all.end(), args.begin(), args.end());
  return FormatArgs(text, all.data(), all.data() + all.size());
}

int ShowMessage(const Context& ctx, const std::string& caption, const std::string& text, int icon) {
  return ctx.host ? ctx.host->MessageBox(caption, text, icon) : kAnswerOk;
}

// errno is saved and restored, so formatting, logging and the message box leave it as the caller
// had it. The id becomes this thread's last error code. Always returns 0, so a caller can return
// the call directly as its failure result.
int ReportFailure(const Context& ctx, const char* op, unsigned id,
                  std::initializer_list<MsgArg> args, int flags) {
  int saved = errno;
  std::string text = MessageText(id, op, args);
  if (flags & kReportLog) AppendLogLine(ctx.log, text);
  if (flags & kReportShow) ShowMessage(ctx, std::string(op) + "()", text, kIconError);
  SetLastErrorCode(id);
  errno = saved;
  return 0;
}

// When no log is open, returns 0 with errno 0. Otherwise returns 1 only when the whole
// CRLF-terminated line was written.
int AppendLogLine(LogRecord* log, const std::string& text) {
  if (!log || !log->file.IsOpen()) {
    errno = 0;
    return 0;
  }
  std::string line = text + "\r\n";
  return WriteFile(log->file, line.data(), line.size()) == static_cast<long>(line.size()) ? 1 : 0;
}

namespace {
// thread_local gives each thread its own code, so the value read after a call is the one set by
// that same thread.
thread_local uint32_t t_last_error = 0;
}

void SetLastErrorCode(uint32_t code) {
  t_last_error = code;
}

uint32_t GetLastErrorCode() {
  return t_last_error;
}

}  // namespace crv
