// The wide DES on plain 64-bit words: 64 blocks a batch, on every processor.
#include <bit>
#include <cstring>

#include "des_wide_kernel.h"

namespace crv {

namespace {
// Operations on a plain word: tern has no single instruction here, so gate3 builds each gate from
// the two-input operations below.
struct Portable {
  using V = uint64_t;
  static constexpr size_t kLanes = 1;
  static V zero() { return 0; }
  static V ones() { return ~V{0}; }
  static V bnot(V a) { return ~a; }
  static V band(V a, V b) { return a & b; }
  static V bor(V a, V b) { return a | b; }
  static V bxor(V a, V b) { return a ^ b; }
  // Complements its first operand, the order gate2 expects: gate 0x4 (b and not c) calls bandn(c,
  // b).
  static V bandn(V a, V b) { return ~a & b; }
  template <int T>
  static V tern(V a, V b, V c) {
    return des_wide_detail::gate3<Portable, T>(a, b, c);
  }
  // Only bit 0 of the key word counts: 0 - 1 is all ones, so a set key bit flips the whole slice.
  static V xor_mask(V x, const uint32_t* m) { return x ^ (V{0} - (*m & 1)); }
  static V set64(uint64_t v) { return v; }
  template <int J>
  static V shl(V a) {
    return a << J;
  }
  template <int J>
  static V shr(V a) {
    return a >> J;
  }
  static V load(const uint8_t* p) {
    V v;
    std::memcpy(&v, p, 8);
    // Blocks are read as little-endian words whatever the host, as slice_of assumes.
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
  }
  static void store(uint8_t* p, V v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
  }
};
}  // namespace

void des_wide_run_portable(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k) {
  des_wide_detail::Kernel<Portable>::run(in, out, batches, k);
}

}  // namespace crv
