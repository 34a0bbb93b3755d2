// The bitsliced DES kernel, one template over the vector unit's operations. Each unit's source
// file instantiates it with operations of its own (a type in an unnamed namespace, so that no
// instance built with one unit's instructions can stand in for another's at link time).
//
// A batch is 64 * O::kLanes blocks: lane g of vector i holds block kLanes * i + g, loaded as a
// little-endian 64-bit word. A 64x64 bit transposition in every lane turns the 64 vectors into 64
// slices, slice k holding bit k of every block's word; the permutations of DES then cost nothing
// (they only rename slices), and each round is the S-boxes as gate circuits over whole slices.
#pragma once
#include <cstddef>
#include <cstdint>

#include "des_wide.h"

namespace crv::des_wide_detail {

#include "des_wide_sboxes.inc"

// FIPS 46 tables, bit numbers from 1.
constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Slice of FIPS block bit f: byte (f - 1) / 8 of the block, most significant bit first, in a
// little-endian word.
constexpr int slice_of(int f) {
  return 8 * ((f - 1) / 8) + 7 - (f - 1) % 8;
}

struct Maps {
  uint8_t ip[64];     // half-block bit i (L then R, from 0) comes from this slice
  uint8_t fp[64];     // slice k receives this pre-output bit (R16 then L16, from 0)
  uint8_t p_inv[32];  // S-box output bit q (from 0) lands on this bit of the other half
};

constexpr Maps make_maps() {
  Maps m{};
  for (int i = 0; i < 64; ++i) {
    m.ip[i] = static_cast<uint8_t>(slice_of(kIp[i]));
    // The final permutation undoes the initial one: output bit kIp[i] is pre-output bit i + 1.
    m.fp[slice_of(kIp[i])] = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < 32; ++i) m.p_inv[kP[i] - 1] = static_cast<uint8_t>(i);
  return m;
}

constexpr Maps kMaps = make_maps();

// A three-input gate from two-input operations, for units without one: split on a, then the
// sixteen functions of (b, c). Bit (a << 2 | b << 1 | c) of T is the gate's value.
template <class O, int T>
[[gnu::always_inline]] inline typename O::V gate2(typename O::V b, typename O::V c) {
  if constexpr (T == 0x0) return O::zero();
  if constexpr (T == 0xF) return O::ones();
  if constexpr (T == 0xC) return b;
  if constexpr (T == 0xA) return c;
  if constexpr (T == 0x3) return O::bnot(b);
  if constexpr (T == 0x5) return O::bnot(c);
  if constexpr (T == 0x8) return O::band(b, c);
  if constexpr (T == 0xE) return O::bor(b, c);
  if constexpr (T == 0x6) return O::bxor(b, c);
  if constexpr (T == 0x9) return O::bnot(O::bxor(b, c));
  if constexpr (T == 0x7) return O::bnot(O::band(b, c));
  if constexpr (T == 0x1) return O::bnot(O::bor(b, c));
  if constexpr (T == 0x4) return O::bandn(c, b);
  if constexpr (T == 0x2) return O::bandn(b, c);
  if constexpr (T == 0xB) return O::bnot(O::bandn(c, b));
  if constexpr (T == 0xD) return O::bnot(O::bandn(b, c));
}

template <class O, int T>
[[gnu::always_inline]] inline typename O::V gate3(typename O::V a, typename O::V b,
                                                  typename O::V c) {
  constexpr int lo = T & 0xF, hi = T >> 4;
  if constexpr (lo == hi)
    return gate2<O, lo>(b, c);
  else if constexpr (lo == 0)
    return O::band(a, gate2<O, hi>(b, c));
  else if constexpr (hi == 0)
    return O::bandn(a, gate2<O, lo>(b, c));
  else if constexpr (hi == 0xF)
    return O::bor(a, gate2<O, lo>(b, c));
  else if constexpr ((lo ^ hi) == 0xF)
    return O::bxor(a, gate2<O, lo>(b, c));
  else
    return O::bxor(gate2<O, lo>(b, c), O::band(a, gate2<O, lo ^ hi>(b, c)));
}

template <class O>
struct Kernel {
  using V = typename O::V;
  static constexpr size_t kBlocks = 64 * O::kLanes;

  // One level of the transposition: exchanges bit p + J of row k with bit p of row k + J.
  template <int J>
  [[gnu::always_inline]] static void transpose_level(V* s, uint64_t mask) {
    const V m = O::set64(mask);
    for (int k = 0; k < 64; k = ((k | J) + 1) & ~J) {
      const V t = O::band(O::bxor(O::template shr<J>(s[k]), s[k | J]), m);
      s[k | J] = O::bxor(s[k | J], t);
      s[k] = O::bxor(s[k], O::template shl<J>(t));
    }
  }

  static void transpose(V* s) {
    transpose_level<32>(s, 0x00000000ffffffffull);
    transpose_level<16>(s, 0x0000ffff0000ffffull);
    transpose_level<8>(s, 0x00ff00ff00ff00ffull);
    transpose_level<4>(s, 0x0f0f0f0f0f0f0f0full);
    transpose_level<2>(s, 0x3333333333333333ull);
    transpose_level<1>(s, 0x5555555555555555ull);
  }

  // S-box J + 1: its six expanded, keyed bits of r in, its four output bits XORed into l.
  template <int J>
  [[gnu::always_inline]] static void sbox(V* l, const V* r, const uint32_t* m) {
    constexpr int e = 6 * J;
    const V a1 = O::xor_mask(r[kE[e] - 1], m + e);
    const V a2 = O::xor_mask(r[kE[e + 1] - 1], m + e + 1);
    const V a3 = O::xor_mask(r[kE[e + 2] - 1], m + e + 2);
    const V a4 = O::xor_mask(r[kE[e + 3] - 1], m + e + 3);
    const V a5 = O::xor_mask(r[kE[e + 4] - 1], m + e + 4);
    const V a6 = O::xor_mask(r[kE[e + 5] - 1], m + e + 5);
    V& o1 = l[kMaps.p_inv[4 * J]];
    V& o2 = l[kMaps.p_inv[4 * J + 1]];
    V& o3 = l[kMaps.p_inv[4 * J + 2]];
    V& o4 = l[kMaps.p_inv[4 * J + 3]];
    if constexpr (J == 0) sbox1<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    if constexpr (J == 1) sbox2<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    if constexpr (J == 2) sbox3<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    if constexpr (J == 3) sbox4<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    if constexpr (J == 4) sbox5<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    if constexpr (J == 5) sbox6<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    if constexpr (J == 6) sbox7<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
    if constexpr (J == 7) sbox8<O>(a1, a2, a3, a4, a5, a6, o1, o2, o3, o4);
  }

  // l ^= f(r, round key m).
  [[gnu::always_inline]] static void round(V* l, const V* r, const uint32_t* m) {
    sbox<0>(l, r, m);
    sbox<1>(l, r, m);
    sbox<2>(l, r, m);
    sbox<3>(l, r, m);
    sbox<4>(l, r, m);
    sbox<5>(l, r, m);
    sbox<6>(l, r, m);
    sbox<7>(l, r, m);
  }

  // Sixteen rounds on the halves a (L) and b (R); the pre-output block is then (b, a).
  [[gnu::noinline]] static void rounds(V* a, V* b, const uint32_t (*m)[48]) {
    for (int i = 0; i < 16; i += 2) {
      round(a, b, m[i]);
      round(b, a, m[i + 1]);
    }
  }

  // batches * kBlocks blocks from in to out (in == out allowed: a batch is read whole first).
  static void run(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k) {
    V s[64], h[2][32];
    for (; batches > 0; --batches, in += 8 * kBlocks, out += 8 * kBlocks) {
      for (int i = 0; i < 64; ++i) s[i] = O::load(in + 8 * O::kLanes * i);
      transpose(s);
      for (int i = 0; i < 32; ++i) {
        h[0][i] = s[kMaps.ip[i]];
        h[1][i] = s[kMaps.ip[32 + i]];
      }
      // After each pass the pre-output block (R16, L16) is the next pass's (L0, R0): the
      // final and initial permutations between passes cancel.
      V* a = h[0];
      V* b = h[1];
      for (int p = 0; p < k.passes; ++p) {
        rounds(a, b, k.mask[p]);
        V* t = a;
        a = b;
        b = t;
      }
      for (int i = 0; i < 64; ++i) {
        const int q = kMaps.fp[i];
        s[i] = q < 32 ? a[q] : b[q - 32];
      }
      transpose(s);
      for (int i = 0; i < 64; ++i) O::store(out + 8 * O::kLanes * i, s[i]);
    }
  }
};

}  // namespace crv::des_wide_detail
