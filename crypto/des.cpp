// DES and triple DES: FIPS 46 tables, the key schedule, the table-driven round function and the
// single-block and bulk ECB/CBC operations built on it.
#include "des.h"

#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "des_wide.h"
#include "secure.h"

namespace crv {

namespace {

// ---- FIPS 46 tables (bit numbers count from 1 at the most significant bit) ----

constexpr uint8_t kSbox[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// A typo in an S-box shows up here rather than as a wrong cipher text: every row is a
// permutation of 0..15.
constexpr bool sbox_rows_are_permutations() {
  for (const auto& box : kSbox) {
    for (const auto& row : box) {
      uint32_t seen = 0;
      for (uint8_t v : row) seen |= 1u << v;
      if (seen != 0xffff) return false;
    }
  }
  return true;
}
static_assert(sbox_rows_are_permutations());

// ---- Round tables ----
//
// During the rounds both halves are kept rotated right by one bit. Then the expansion needs no
// work: in (half XOR first subkey word) the 6-bit groups of S-boxes 1, 3, 5, 7 sit in bits 2..7
// of bytes 3, 2, 1, 0, and in (half rotated left by 4 XOR second subkey word) those of S-boxes
// 2, 4, 6, 8 do. A byte masked with 0xfc is then the group times four, the byte offset of its
// table entry. kSp[j][v] is P applied to S-box j+1's output for input v, in the same rotated
// form so that it XORs straight into the other half.

constexpr uint32_t permute_p(uint32_t x) {
  uint32_t y = 0;
  for (int i = 0; i < 32; ++i) y |= ((x >> (32 - kP[i])) & 1u) << (31 - i);
  return y;
}

constexpr std::array<std::array<uint32_t, 64>, 8> make_sp() {
  std::array<std::array<uint32_t, 64>, 8> sp{};
  for (int j = 0; j < 8; ++j) {
    for (uint32_t v = 0; v < 64; ++v) {
      const uint32_t row = ((v >> 4) & 2) | (v & 1);
      const uint32_t col = (v >> 1) & 15;
      const uint32_t s = uint32_t{kSbox[j][row][col]} << (28 - 4 * j);
      sp[j][v] = std::rotr(permute_p(s), 1);
    }
  }
  return sp;
}

alignas(64) constexpr std::array<std::array<uint32_t, 64>, 8> kSp = make_sp();

// Entry of table j at byte offset 4 * group.
[[gnu::always_inline]] inline uint32_t sp_at(int j, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(kSp[j].data()) + offset, 4);
  return v;
}

[[gnu::always_inline]] inline uint32_t feistel(uint32_t half, const uint32_t* k) {
  const uint32_t u = half ^ k[0];
  const uint32_t t = std::rotl(half, 4) ^ k[1];
  return kSp[0][u >> 26] ^ sp_at(2, (u >> 16) & 0xfc) ^ sp_at(4, (u >> 8) & 0xfc) ^
         sp_at(6, u & 0xfc) ^ kSp[1][t >> 26] ^ sp_at(3, (t >> 16) & 0xfc) ^
         sp_at(5, (t >> 8) & 0xfc) ^ sp_at(7, t & 0xfc);
}

// 16 rounds over N independent blocks, ending with the half swap, so that (l, r) is the
// pre-output block. The blocks' rounds are interleaved so their table loads overlap. A triple
// construction runs three passes back to back: the final permutation of one step and the
// initial permutation of the next cancel, so they are simply left out.
template <bool Decrypt, size_t N>
[[gnu::always_inline]] inline void pass(uint32_t (&l)[N], uint32_t (&r)[N],
                                        const des_key_schedule* ks) {
  const uint32_t* k = ks->subkey;
  for (int i = 0; i < 16; i += 2) {
    const uint32_t* ka = Decrypt ? k + 2 * (15 - i) : k + 2 * i;
    const uint32_t* kb = Decrypt ? ka - 2 : ka + 2;
#pragma GCC unroll 8
    for (size_t b = 0; b < N; ++b) l[b] ^= feistel(r[b], ka);
#pragma GCC unroll 8
    for (size_t b = 0; b < N; ++b) r[b] ^= feistel(l[b], kb);
  }
#pragma GCC unroll 8
  for (size_t b = 0; b < N; ++b) {
    const uint32_t t = l[b];
    l[b] = r[b];
    r[b] = t;
  }
}

// ---- Initial and final permutations as masked bit-group swaps ----

[[gnu::always_inline]] inline void swap_bits(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
  const uint32_t t = ((a >> shift) ^ b) & mask;
  b ^= t;
  a ^= t << shift;
}

// Leaves both halves rotated right by one bit, the form the rounds work in. The last swap
// (odd bits of l with even bits of r) is done on the rotated l, which is that rotation.
[[gnu::always_inline]] inline void initial_perm(uint32_t& l, uint32_t& r) {
  swap_bits(l, r, 4, 0x0f0f0f0f);
  swap_bits(l, r, 16, 0x0000ffff);
  swap_bits(r, l, 2, 0x33333333);
  swap_bits(r, l, 8, 0x00ff00ff);
  l = std::rotr(l, 1);
  const uint32_t t = (l ^ r) & 0x55555555;
  l ^= t;
  r ^= t;
  r = std::rotr(r, 1);
}

[[gnu::always_inline]] inline void final_perm(uint32_t& l, uint32_t& r) {
  r = std::rotl(r, 1);
  const uint32_t t = (l ^ r) & 0x55555555;
  l ^= t;
  r ^= t;
  l = std::rotl(l, 1);
  swap_bits(r, l, 8, 0x00ff00ff);
  swap_bits(r, l, 2, 0x33333333);
  swap_bits(l, r, 16, 0x0000ffff);
  swap_bits(l, r, 4, 0x0f0f0f0f);
}

[[gnu::always_inline]] inline uint32_t load_be(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

[[gnu::always_inline]] inline void store_be(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// ---- Block loops shared by every construction ----
//
// `op` maps N blocks in permuted form to N blocks in permuted form (one, two or three passes).

// Blocks per loop iteration for independent blocks. One block alone waits on the latency of
// each round's table loads; four keep the execution units busy, and more gain nothing.
constexpr size_t kLanes = 4;

template <size_t N, class Op>
[[gnu::always_inline]] inline void ecb_group(const uint8_t* in, uint8_t* out, Op op) {
  uint32_t l[N], r[N];
#pragma GCC unroll 8
  for (size_t b = 0; b < N; ++b) {
    l[b] = load_be(in + 8 * b);
    r[b] = load_be(in + 8 * b + 4);
    initial_perm(l[b], r[b]);
  }
  op(l, r);
#pragma GCC unroll 8
  for (size_t b = 0; b < N; ++b) {
    final_perm(l[b], r[b]);
    store_be(out + 8 * b, l[b]);
    store_be(out + 8 * b + 4, r[b]);
  }
}

template <class Op>
[[gnu::always_inline]] inline void ecb_loop(const uint8_t* in, uint8_t* out, size_t n, Op op) {
  for (; n >= kLanes; n -= kLanes, in += 8 * kLanes, out += 8 * kLanes) {
    ecb_group<kLanes>(in, out, op);
  }
  for (; n > 0; --n, in += 8, out += 8) ecb_group<1>(in, out, op);
}

// Every input block is read before any output of its group is written, so in == out is safe.
template <size_t N, class Op>
[[gnu::always_inline]] inline void cbc_dec_group(const uint8_t* in, uint8_t* out, uint32_t& cl,
                                                 uint32_t& cr, Op op) {
  uint32_t l[N], r[N], cipher_l[N], cipher_r[N];
#pragma GCC unroll 8
  for (size_t b = 0; b < N; ++b) {
    l[b] = cipher_l[b] = load_be(in + 8 * b);
    r[b] = cipher_r[b] = load_be(in + 8 * b + 4);
    initial_perm(l[b], r[b]);
  }
  op(l, r);
#pragma GCC unroll 8
  for (size_t b = 0; b < N; ++b) {
    final_perm(l[b], r[b]);
    store_be(out + 8 * b, l[b] ^ (b == 0 ? cl : cipher_l[b - 1]));
    store_be(out + 8 * b + 4, r[b] ^ (b == 0 ? cr : cipher_r[b - 1]));
  }
  cl = cipher_l[N - 1];
  cr = cipher_r[N - 1];
}

template <class Op>
[[gnu::always_inline]] inline void cbc_dec_loop(const uint8_t* in, uint8_t* out, size_t n,
                                                uint8_t cv[8], Op op) {
  uint32_t cl = load_be(cv), cr = load_be(cv + 4);
  for (; n >= kLanes; n -= kLanes, in += 8 * kLanes, out += 8 * kLanes) {
    cbc_dec_group<kLanes>(in, out, cl, cr, op);
  }
  for (; n > 0; --n, in += 8, out += 8) cbc_dec_group<1>(in, out, cl, cr, op);
  store_be(cv, cl);
  store_be(cv + 4, cr);
}

// The permutations are linear, so the chaining XOR can be done on permuted values: the previous
// block's pre-output halves are its cipher text in permuted form. That keeps the final and
// initial permutations off the serial dependency chain.
template <class Op>
[[gnu::always_inline]] inline void cbc_enc_loop(const uint8_t* in, uint8_t* out, size_t n,
                                                uint8_t cv[8], Op op) {
  if (n == 0) return;
  uint32_t cl = load_be(cv), cr = load_be(cv + 4);
  initial_perm(cl, cr);
  for (; n > 0; --n, in += 8, out += 8) {
    uint32_t l[1] = {load_be(in)}, r[1] = {load_be(in + 4)};
    initial_perm(l[0], r[0]);
    l[0] ^= cl;
    r[0] ^= cr;
    op(l, r);
    cl = l[0];
    cr = r[0];
    final_perm(l[0], r[0]);
    store_be(out, l[0]);
    store_be(out + 4, r[0]);
  }
  std::memcpy(cv, out - 8, 8);
}

// Single-block CBC steps: the caller's chaining value is only read.
template <class Op>
[[gnu::always_inline]] inline void cbc_enc_one(const uint8_t in[8], uint8_t out[8],
                                               const uint8_t cv[8], Op op) {
  uint8_t block[8];
  for (int i = 0; i < 8; ++i) block[i] = in[i] ^ cv[i];
  ecb_group<1>(block, out, op);
}

template <class Op>
[[gnu::always_inline]] inline void cbc_dec_one(const uint8_t in[8], uint8_t out[8],
                                               const uint8_t cv[8], Op op) {
  uint8_t chain[8];
  std::memcpy(chain, cv, 8);  // cv may alias out
  ecb_group<1>(in, out, op);
  for (int i = 0; i < 8; ++i) out[i] ^= chain[i];
}

// ---- The constructions, as operations on blocks in permuted form ----

struct Enc {
  const des_key_schedule* k;
  template <size_t N>
  [[gnu::always_inline]] void operator()(uint32_t (&l)[N], uint32_t (&r)[N]) const {
    pass<false>(l, r, k);
  }
};

struct Dec {
  const des_key_schedule* k;
  template <size_t N>
  [[gnu::always_inline]] void operator()(uint32_t (&l)[N], uint32_t (&r)[N]) const {
    pass<true>(l, r, k);
  }
};

struct EdeEnc {
  const des_key_schedule *k1, *k2;
  template <size_t N>
  [[gnu::always_inline]] void operator()(uint32_t (&l)[N], uint32_t (&r)[N]) const {
    pass<false>(l, r, k1);
    pass<true>(l, r, k2);
    pass<false>(l, r, k1);
  }
};

struct EdeDec {
  const des_key_schedule *k1, *k2;
  template <size_t N>
  [[gnu::always_inline]] void operator()(uint32_t (&l)[N], uint32_t (&r)[N]) const {
    pass<true>(l, r, k1);
    pass<false>(l, r, k2);
    pass<true>(l, r, k1);
  }
};

struct EeeEnc {
  const des_key_schedule *k1, *k2, *k3;
  template <size_t N>
  [[gnu::always_inline]] void operator()(uint32_t (&l)[N], uint32_t (&r)[N]) const {
    pass<false>(l, r, k1);
    pass<false>(l, r, k2);
    pass<false>(l, r, k3);
  }
};

struct EeeDec {
  const des_key_schedule *k1, *k2, *k3;
  template <size_t N>
  [[gnu::always_inline]] void operator()(uint32_t (&l)[N], uint32_t (&r)[N]) const {
    pass<true>(l, r, k3);
    pass<true>(l, r, k2);
    pass<true>(l, r, k1);
  }
};

struct DoubleDec {
  const des_key_schedule *k1, *k2;
  template <size_t N>
  [[gnu::always_inline]] void operator()(uint32_t (&l)[N], uint32_t (&r)[N]) const {
    pass<true>(l, r, k2);
    pass<true>(l, r, k1);
  }
};

}  // namespace

// ---- Key schedule ----

void des_set_key(const uint8_t key[8], des_key_schedule* ks) {
  auto key_bit = [&](int n) { return (key[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1; };
  uint8_t c[28], d[28], cd[56];
  for (int i = 0; i < 28; ++i) {
    c[i] = static_cast<uint8_t>(key_bit(kPc1[i]));
    d[i] = static_cast<uint8_t>(key_bit(kPc1[28 + i]));
  }
  int shift = 0;
  for (int round = 0; round < 16; ++round) {
    shift += kShifts[round];
    for (int i = 0; i < 28; ++i) {
      cd[i] = c[(i + shift) % 28];
      cd[28 + i] = d[(i + shift) % 28];
    }
    // Group j (six bits, for S-box j+1) goes to bits 2..7 of byte 3 - j/2 of the word the
    // round function XORs it into: S-boxes 1, 3, 5, 7 to the first word, 2, 4, 6, 8 to the
    // second.
    uint32_t words[2] = {0, 0};
    for (int j = 0; j < 8; ++j) {
      uint32_t group = 0;
      for (int b = 0; b < 6; ++b) group = group << 1 | cd[kPc2[6 * j + b] - 1];
      words[j % 2] |= group << (8 * (3 - j / 2) + 2);
    }
    ks->subkey[2 * round] = words[0];
    ks->subkey[2 * round + 1] = words[1];
  }
  SecureZero(c, sizeof c);
  SecureZero(d, sizeof d);
  SecureZero(cd, sizeof cd);
}

void des_set_key2(const uint8_t key[16], des_key_schedule* k1, des_key_schedule* k2) {
  des_set_key(key, k1);
  des_set_key(key + 8, k2);
}

void des_set_key3(const uint8_t key[24], des_key_schedule* k1, des_key_schedule* k2,
                  des_key_schedule* k3) {
  des_set_key(key, k1);
  des_set_key(key + 8, k2);
  des_set_key(key + 16, k3);
}

// ---- Single-block steps ----

void des_ecb_encrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* ks) {
  ecb_group<1>(in, out, Enc{ks});
}

void des_ecb_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* ks) {
  ecb_group<1>(in, out, Dec{ks});
}

void des_cbc_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                     const des_key_schedule* ks) {
  cbc_enc_one(in, out, cv, Enc{ks});
}

void des_cbc_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                     const des_key_schedule* ks) {
  cbc_dec_one(in, out, cv, Dec{ks});
}

void des3_ede_encrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2) {
  ecb_group<1>(in, out, EdeEnc{k1, k2});
}

void des3_ede_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2) {
  ecb_group<1>(in, out, EdeDec{k1, k2});
}

void des3_eee_encrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2, const des_key_schedule* k3) {
  ecb_group<1>(in, out, EeeEnc{k1, k2, k3});
}

void des3_eee_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2, const des_key_schedule* k3) {
  ecb_group<1>(in, out, EeeDec{k1, k2, k3});
}

void des3_cbc_ede_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2) {
  cbc_enc_one(in, out, cv, EdeEnc{k1, k2});
}

void des3_cbc_ede_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2) {
  cbc_dec_one(in, out, cv, EdeDec{k1, k2});
}

void des3_cbc_eee_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2,
                          const des_key_schedule* k3) {
  cbc_enc_one(in, out, cv, EeeEnc{k1, k2, k3});
}

void des3_cbc_eee_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2,
                          const des_key_schedule* k3) {
  cbc_dec_one(in, out, cv, EeeDec{k1, k2, k3});
}

void des2_legacy_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                         const des_key_schedule* k2) {
  ecb_group<1>(in, out, DoubleDec{k1, k2});
}

void des3_legacy_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                         const des_key_schedule* k2, const des_key_schedule* k3) {
  ecb_group<1>(in, out, EeeDec{k1, k2, k3});
}

// ---- Bulk forms ----
//
// Independent blocks go through the wide form when there are enough of them; the single-block
// rounds do the rest. The self-extracting stub, built for size, has only the single-block rounds.

namespace {

struct WidePass {
  const des_key_schedule* ks;
  bool decrypt;
};

// Returns how many leading blocks the wide form did.
size_t wide_ecb([[maybe_unused]] const uint8_t* in, [[maybe_unused]] uint8_t* out,
                [[maybe_unused]] size_t n, [[maybe_unused]] std::initializer_list<WidePass> passes,
                [[maybe_unused]] uint8_t* cv = nullptr) {
#ifdef CRV_STUB
  return 0;
#else
  if (n < des_wide_min_blocks()) return 0;
  DesWideKeys k;
  for (const WidePass& p : passes) des_wide_add_pass(&k, p.ks, p.decrypt);
  const size_t done = cv ? des_wide_cbc_decrypt(in, out, n, cv, k) : des_wide_ecb(in, out, n, k);
  SecureZero(k.mask, sizeof k.mask[0] * static_cast<size_t>(k.passes));
  return done;
#endif
}

template <class Op>
void ecb_n(const uint8_t* in, uint8_t* out, size_t n, std::initializer_list<WidePass> passes,
           Op op) {
  const size_t done = wide_ecb(in, out, n, passes);
  ecb_loop(in + 8 * done, out + 8 * done, n - done, op);
}

template <class Op>
void cbc_dec_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
               std::initializer_list<WidePass> passes, Op op) {
  const size_t done = wide_ecb(in, out, n, passes, cv);
  cbc_dec_loop(in + 8 * done, out + 8 * done, n - done, cv, op);
}

}  // namespace

void des_ecb_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* ks) {
  ecb_n(in, out, n, {{ks, false}}, Enc{ks});
}

void des_ecb_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* ks) {
  ecb_n(in, out, n, {{ks, true}}, Dec{ks});
}

void des_cbc_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                       const des_key_schedule* ks) {
  cbc_enc_loop(in, out, n, cv, Enc{ks});
}

void des_cbc_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                       const des_key_schedule* ks) {
  cbc_dec_n(in, out, n, cv, {{ks, true}}, Dec{ks});
}

void des3_ede_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2) {
  ecb_n(in, out, n, {{k1, false}, {k2, true}, {k1, false}}, EdeEnc{k1, k2});
}

void des3_ede_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2) {
  ecb_n(in, out, n, {{k1, true}, {k2, false}, {k1, true}}, EdeDec{k1, k2});
}

void des3_cbc_ede_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2) {
  cbc_enc_loop(in, out, n, cv, EdeEnc{k1, k2});
}

void des3_cbc_ede_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2) {
  cbc_dec_n(in, out, n, cv, {{k1, true}, {k2, false}, {k1, true}}, EdeDec{k1, k2});
}

void des3_eee_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2, const des_key_schedule* k3) {
  ecb_n(in, out, n, {{k1, false}, {k2, false}, {k3, false}}, EeeEnc{k1, k2, k3});
}

void des3_eee_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2, const des_key_schedule* k3) {
  ecb_n(in, out, n, {{k3, true}, {k2, true}, {k1, true}}, EeeDec{k1, k2, k3});
}

void des3_cbc_eee_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2,
                            const des_key_schedule* k3) {
  cbc_enc_loop(in, out, n, cv, EeeEnc{k1, k2, k3});
}

void des3_cbc_eee_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2,
                            const des_key_schedule* k3) {
  cbc_dec_n(in, out, n, cv, {{k3, true}, {k2, true}, {k1, true}}, EeeDec{k1, k2, k3});
}

void des2_legacy_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                           const des_key_schedule* k2) {
  ecb_n(in, out, n, {{k2, true}, {k1, true}}, DoubleDec{k1, k2});
}

void des3_legacy_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                           const des_key_schedule* k2, const des_key_schedule* k3) {
  ecb_n(in, out, n, {{k3, true}, {k2, true}, {k1, true}}, EeeDec{k1, k2, k3});
}

}  // namespace crv
