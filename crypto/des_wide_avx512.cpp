// The wide DES on AVX-512: 512 blocks a batch, every gate one vpternlog. Built with -mavx512f,
// called only where the processor has it.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "des_wide_kernel.h"

namespace crv {

namespace {
struct Avx512 {
  using V = __m512i;
  static constexpr size_t kLanes = 8;
  static V zero() { return _mm512_setzero_si512(); }
  static V ones() { return _mm512_set1_epi32(-1); }
  static V band(V a, V b) { return _mm512_and_si512(a, b); }
  static V bxor(V a, V b) { return _mm512_xor_si512(a, b); }
  template <int T>
  static V tern(V a, V b, V c) {
    return _mm512_ternarylogic_epi64(a, b, c, T);
  }
  static V xor_mask(V x, const uint32_t* m) {
    return _mm512_xor_si512(x, _mm512_set1_epi32(static_cast<int>(*m)));
  }
  static V set64(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
  // Shifts as vector operators: GCC 12's shift intrinsics warn of an unset operand of their own.
  template <int J>
  static V shl(V a) {
    return V(__v8du(a) << J);
  }
  template <int J>
  static V shr(V a) {
    return V(__v8du(a) >> J);
  }
  static V load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  static void store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
};
}  // namespace

void des_wide_run_avx512(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k) {
  des_wide_detail::Kernel<Avx512>::run(in, out, batches, k);
}

}  // namespace crv
#endif
