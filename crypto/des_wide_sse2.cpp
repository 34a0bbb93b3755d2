// The wide DES on SSE2: 128 blocks a batch.
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include "des_wide_kernel.h"

namespace crv {

namespace {
// Two 64-bit lanes, so lane g of vector i holds block 2i + g; with no three-input gate, tern goes
// through gate3.
struct Sse2 {
  using V = __m128i;
  static constexpr size_t kLanes = 2;
  static V zero() { return _mm_setzero_si128(); }
  static V ones() { return _mm_set1_epi32(-1); }
  // SSE2 has no bitwise NOT, so XOR with all ones stands in.
  static V bnot(V a) { return _mm_xor_si128(a, ones()); }
  static V band(V a, V b) { return _mm_and_si128(a, b); }
  static V bor(V a, V b) { return _mm_or_si128(a, b); }
  static V bxor(V a, V b) { return _mm_xor_si128(a, b); }
  static V bandn(V a, V b) { return _mm_andnot_si128(a, b); }
  template <int T>
  static V tern(V a, V b, V c) {
    return des_wide_detail::gate3<Sse2, T>(a, b, c);
  }
  static V xor_mask(V x, const uint32_t* m) {
    // The whole 32-bit key word is copied into all four elements, so a word of all ones flips the
    // slice in both lanes.
    return _mm_xor_si128(x, _mm_set1_epi32(static_cast<int>(*m)));
  }
  static V set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  template <int J>
  static V shl(V a) {
    // Shifts stay within each 64-bit lane, so each lane's 64x64 transposition is kept apart from
    // the other's.
    return _mm_slli_epi64(a, J);
  }
  template <int J>
  static V shr(V a) {
    return _mm_srli_epi64(a, J);
  }
  static V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
};
}  // namespace

void des_wide_run_sse2(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k) {
  des_wide_detail::Kernel<Sse2>::run(in, out, batches, k);
}

}  // namespace crv
#endif
