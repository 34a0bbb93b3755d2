// The members of a container as JSON for scripts.
#include <cstdio>
#include <ctime>

#include "ciphers.h"
#include "hex.h"
#include "members.h"
#include "status.h"

namespace crv {

namespace {
// The length of the valid UTF-8 sequence at text[i], or 0 when none starts there (overlong
// forms, surrogates and code points above U+10FFFF are not valid).
size_t Utf8Length(const std::string& text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  size_t length;
  uint32_t point;
  // ASCII is one byte. Lead bytes C2–DF start two bytes, E0–EF three and F0–F4 four; C0, C1 and
  // F5–FF could only start overlong forms or code points past U+10FFFF, and continuation bytes
  // 80–BF cannot start a sequence, so all of these give 0.
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    point = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    point = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    point = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of text is invalid.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC builds 0x20AC, which passes as a three-byte
    // sequence.
    point = point << 6 | (byte(i + k) & 0x3F);
  }
  // Overlong three- and four-byte forms, such as E0 80 80 for 0, and the surrogates D800–DFFF,
  // such as ED A0 80, are refused here; two-byte overlongs are already kept out by the C2 lower
  // bound.
  if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
      (length == 4 && (point < 0x10000 || point > 0x10FFFF)))
    return 0;
  return length;
}

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Escape(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04X", value);
  return text;
}

std::string JsonNumber(uint64_t value) {
  return std::to_string(value);
}
}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += Escape(c);
      ++i;
      continue;
    }
    if (length > 1) {
      // Multi-byte sequences are copied unchanged, since JSON strings may hold UTF-8.
      out.append(text, i, length);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += Escape(c);
    } else {
      out += static_cast<char>(c);
    }
    i += length;
  }
  return out + "\"";
}

std::string IsoTime(FILETIME time) {
  // FILETIME counts 100-nanosecond ticks since 1601; dividing by 10^7 gives seconds, and
  // 11644473600 seconds lie between 1601 and the Unix epoch, so 116444736000000000 becomes
  // 1970-01-01T00:00:00Z.
  time_t seconds = static_cast<time_t>(static_cast<int64_t>(time / 10000000ULL) - 11644473600LL);
  struct tm fields = {};
  gmtime_r(&seconds, &fields);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

int MembersJson(Context& ctx, const std::string& path, std::string* text) {
  File file;
  int kind = 0;
  if (!OpenContainer(ctx, path, &file, &kind, "ListArcFiles")) return 0;
  std::string members;
  MemberHeader rec;
  uint32_t header_length = 0;
  // Each pass reads one header, writes its object, then skips the member's stored data to reach
  // the next header.
  while (read_header(ctx, file, &rec, &header_length, kind)) {
    const CipherInfo* cipher = FindCipherCodes(rec.encryption, rec.mode, rec.order);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", rec.crc);
    std::string member = "    {\"name\": " + JsonString(rec.name);
    if (!ValidUtf8(rec.name))
      member += ", \"name_hex\": \"" +
                bytes_to_hex(reinterpret_cast<const uint8_t*>(rec.name.data()), rec.name.size()) +
                "\"";
    // cipher is "none" without encryption and null when the codes match no known cipher; mode is
    // null without encryption, "cbc" for a nonzero mode with an encryption code up to 3, and "ecb"
    // otherwise.
    member += ", \"original_size\": " + JsonNumber(rec.original_size) +
              ", \"stored_size\": " + JsonNumber(rec.stored_length) + ", \"modified\": \"" +
              IsoTime(rec.write_time) + "\", \"created\": \"" + IsoTime(rec.creation_time) +
              "\", \"accessed\": \"" + IsoTime(rec.access_time) + "\", \"crc\": \"" + crc +
              "\", \"encryption\": " + JsonString(EncryptionName(rec.encryption, rec.mode)) +
              ", \"cipher\": " +
              (rec.encryption == 0          ? std::string("\"none\"")
               : cipher && cipher->cli_name ? JsonString(cipher->cli_name)
                                            : std::string("null")) +
              ", \"mode\": " +
              (rec.encryption == 0               ? std::string("null")
               : rec.mode && rec.encryption <= 3 ? "\"cbc\""
                                                 : "\"ecb\"") +
              ", \"compression\": " + JsonString(CompressionName(rec.compression)) + "}";
    // Members are joined by ",\n" with no comma before the first; with no members the array is
    // written as "[]".
    members += (members.empty() ? "" : ",\n") + member;
    if (!skip(ctx, file, rec.stored_length)) return 0;
  }
  // The loop also ends when a header cannot be read; a nonzero last error tells that case apart
  // from the container's end, and then no text is produced.
  if (GetLastErrorCode() != 0) return 0;
  *text = "  {\"container\": " + JsonString(path) + ", \"members\": [" +
          (members.empty() ? "" : "\n" + members + "\n  ") + "]}";
  return 1;
}

}  // namespace crv
