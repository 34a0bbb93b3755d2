// The enumerations of the settings: each value is the number the settings store and the files
// hold, so a stored number converts with static_cast and back with Number().
#pragma once
#include <cstdint>
#include <type_traits>

namespace crv {

enum class OutputMode : uint32_t { kPerFile = 0, kSingle = 1 };
// What to do when the output container exists ("Mode Overwrite" of the Encryption section).
enum class OutputQuestion : uint32_t { kAsk = 0, kAdd = 1, kOverwrite = 2 };
// A member of the same name is already in the container ("Mode Replace").
enum class ReplaceMode : uint32_t { kAsk = 0, kNever = 1, kAlways = 2, kIfNewer = 3, kIfOlder = 4 };
// An extracted file exists ("Mode Overwrite" of the Decryption section).
enum class OverwriteMode : uint32_t {
  kAsk = 0,
  kNever = 1,
  kAlways = 2,
  kIfLater = 3,
  kIfEarlier = 4
};
enum class FileTimeMode : uint32_t { kStored = 0, kCurrent = 1 };
enum class FolderMode : uint32_t { kMinimal = 0, kMaximal = 1, kNone = 2, kComplete = 3 };
enum class CipherType : uint32_t { kNone = 0, kDes = 1, kTripleDes = 2, kBlowfish = 3 };
enum class CipherMode : uint32_t { kEcb = 0, kCbc = 1 };
enum class CipherOrder : uint32_t { kEde = 0, kEee = 1 };
enum class Compression : uint32_t { kNone = 0, kDeflate = 1 };
// Which run lines reach the program log.
enum class LogLevel : uint32_t { kNothing = 0, kSummary = 1, kAll = 2 };

// The stored number of a choice.
template <typename E>
constexpr std::underlying_type_t<E> Number(E value) {
  return static_cast<std::underlying_type_t<E>>(value);
}

}  // namespace crv
