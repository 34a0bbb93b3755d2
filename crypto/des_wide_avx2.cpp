// The wide DES on AVX2: 256 blocks a batch. Built with -mavx2, called only where the processor
// has it.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "des_wide_kernel.h"

namespace crv {

namespace {
// Supplies the 256-bit operations Kernel<Avx2> is built from, so one V carries a bit position
// across the 256 blocks of a batch.
struct Avx2 {
  using V = __m256i;
  // A 256-bit register holds four 64-bit lanes, which set64 and the per-lane shifts work on.
  static constexpr size_t kLanes = 4;
  static V zero() { return _mm256_setzero_si256(); }
  static V ones() { return _mm256_set1_epi32(-1); }
  // AVX2 has no vector NOT, so XOR with all ones stands in.
  static V bnot(V a) { return _mm256_xor_si256(a, ones()); }
  static V band(V a, V b) { return _mm256_and_si256(a, b); }
  static V bor(V a, V b) { return _mm256_or_si256(a, b); }
  static V bxor(V a, V b) { return _mm256_xor_si256(a, b); }
  // Computes (~a) & b: the first argument is the one inverted.
  static V bandn(V a, V b) { return _mm256_andnot_si256(a, b); }
  template <int T>
  static V tern(V a, V b, V c) {
    // AVX2 has no three-input logic instruction, so the gate is left to the shared gate3.
    return des_wide_detail::gate3<Avx2, T>(a, b, c);
  }
  // The round-key mask is all ones or all zeros, so broadcasting it either flips this bit slice in
  // every block or leaves it.
  static V xor_mask(V x, const uint32_t* m) {
    return _mm256_xor_si256(x, _mm256_set1_epi32(static_cast<int>(*m)));
  }
  static V set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  template <int J>
  static V shl(V a) {
    return _mm256_slli_epi64(a, J);
  }
  template <int J>
  static V shr(V a) {
    return _mm256_srli_epi64(a, J);
  }
  // Unaligned loads and stores, so in and out need no 32-byte alignment.
  static V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
};
}  // namespace

// Reached through kUnits in des_wide.cpp only after Supported has confirmed AVX2.
void des_wide_run_avx2(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k) {
  des_wide_detail::Kernel<Avx2>::run(in, out, batches, k);
}

}  // namespace crv
#endif
