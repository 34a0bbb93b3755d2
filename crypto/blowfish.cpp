// Blowfish: key setup from the pi tables, single-block steps and the bulk ECB/CBC forms.
#include "blowfish.h"

#include <bit>
#include <cstring>

namespace crv {

namespace {

#include "blowfish_tables.inc"

// Big-endian words through memcpy and a byte swap: GCC turns byte-wise shifts into single
// stores only some of the time, and the CBC loop has no cycles to spare.
inline uint32_t load_be(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}

inline void store_be(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// The four S-boxes through separate base pointers: every round waits on these loads, and loads
// without a displacement measured a few percent faster in the serial CBC loop.
struct sboxes {
  const uint32_t* s0;
  const uint32_t* s1;
  const uint32_t* s2;
  const uint32_t* s3;
};

inline sboxes sboxes_of(const bf_context* ctx) {
  return {ctx->S[0], ctx->S[1], ctx->S[2], ctx->S[3]};
}

inline uint32_t feistel(const sboxes& s, uint32_t x) {
  return ((s.s0[x >> 24] + s.s1[static_cast<uint8_t>(x >> 16)]) ^
          s.s2[static_cast<uint8_t>(x >> 8)]) +
         s.s3[static_cast<uint8_t>(x)];
}

// N independent blocks at once: the rounds of the N blocks interleave, so the S-box loads of one
// block overlap the dependent additions of the others. The halves come back already swapped.
template <int N>
inline void encrypt_blocks(uint32_t (&l)[N], uint32_t (&r)[N], const bf_context* ctx) {
  const sboxes s = sboxes_of(ctx);
  const uint32_t* p = ctx->P;
#pragma GCC unroll 4
  for (int k = 0; k < N; ++k) l[k] ^= p[0];
#pragma GCC unroll 8
  for (int i = 1; i < 17; i += 2) {
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) r[k] ^= feistel(s, l[k]) ^ p[i];
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) l[k] ^= feistel(s, r[k]) ^ p[i + 1];
  }
#pragma GCC unroll 4
  for (int k = 0; k < N; ++k) {
    const uint32_t t = l[k];
    l[k] = r[k] ^ p[17];
    r[k] = t;
  }
}

template <int N>
inline void decrypt_blocks(uint32_t (&l)[N], uint32_t (&r)[N], const bf_context* ctx) {
  const sboxes s = sboxes_of(ctx);
  const uint32_t* p = ctx->P;
#pragma GCC unroll 4
  for (int k = 0; k < N; ++k) l[k] ^= p[17];
#pragma GCC unroll 8
  for (int i = 16; i > 0; i -= 2) {
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) r[k] ^= feistel(s, l[k]) ^ p[i];
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) l[k] ^= feistel(s, r[k]) ^ p[i - 1];
  }
#pragma GCC unroll 4
  for (int k = 0; k < N; ++k) {
    const uint32_t t = l[k];
    l[k] = r[k] ^ p[0];
    r[k] = t;
  }
}

// One block in two scalars, for the serial uses (key setup, CBC encryption); the array form above
// costs extra moves on the critical path here.
inline void encrypt_pair(uint32_t& l, uint32_t& r, const bf_context* ctx) {
  const sboxes s = sboxes_of(ctx);
  const uint32_t* p = ctx->P;
  uint32_t xl = l ^ p[0], xr = r;
#pragma GCC unroll 8
  for (int i = 1; i < 17; i += 2) {
    xr ^= feistel(s, xl) ^ p[i];
    xl ^= feistel(s, xr) ^ p[i + 1];
  }
  l = xr ^ p[17];
  r = xl;
}

// ECB over whole groups of N blocks; returns how many blocks it handled.
template <int N, bool Encrypt>
size_t ecb_groups(const uint8_t* in, uint8_t* out, size_t n, const bf_context* ctx) {
  size_t done = 0;
  for (; done + N <= n; done += N, in += 8 * N, out += 8 * N) {
    uint32_t l[N], r[N];
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
      l[k] = load_be(in + 8 * k);
      r[k] = load_be(in + 8 * k + 4);
    }
    if constexpr (Encrypt) {
      encrypt_blocks<N>(l, r, ctx);
    } else {
      decrypt_blocks<N>(l, r, ctx);
    }
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
      store_be(out + 8 * k, l[k]);
      store_be(out + 8 * k + 4, r[k]);
    }
  }
  return done;
}

template <bool Encrypt>
void ecb_n(const uint8_t* in, uint8_t* out, size_t n, const bf_context* ctx) {
  const size_t wide = ecb_groups<4, Encrypt>(in, out, n, ctx);
  ecb_groups<1, Encrypt>(in + 8 * wide, out + 8 * wide, n - wide, ctx);
}

}  // namespace

void bf_set_key(const uint8_t* key, size_t len, bf_context* ctx) {
  std::memcpy(ctx->P, kInitP, sizeof kInitP);
  std::memcpy(ctx->S, kInitS, sizeof kInitS);
  // The P-array takes 72 key bytes in all, so bytes past the 72nd are never read.
  size_t j = 0;
  for (uint32_t& word : ctx->P) {
    uint32_t k = 0;
    for (int b = 0; b < 4; ++b) {
      k = (k << 8) | key[j];
      j = (j + 1 == len) ? 0 : j + 1;
    }
    word ^= k;
  }
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    encrypt_pair(l, r, ctx);
    ctx->P[i] = l;
    ctx->P[i + 1] = r;
  }
  for (auto& box : ctx->S) {
    for (int i = 0; i < 256; i += 2) {
      encrypt_pair(l, r, ctx);
      box[i] = l;
      box[i + 1] = r;
    }
  }
}

void bf_ecb_encrypt(const uint8_t in[8], uint8_t out[8], const bf_context* ctx) {
  ecb_groups<1, true>(in, out, 1, ctx);
}

void bf_ecb_decrypt(const uint8_t in[8], uint8_t out[8], const bf_context* ctx) {
  ecb_groups<1, false>(in, out, 1, ctx);
}

void bf_cbc_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                    const bf_context* ctx) {
  uint32_t l = load_be(in) ^ load_be(cv);
  uint32_t r = load_be(in + 4) ^ load_be(cv + 4);
  encrypt_pair(l, r, ctx);
  store_be(out, l);
  store_be(out + 4, r);
}

void bf_cbc_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                    const bf_context* ctx) {
  uint32_t l[1] = {load_be(in)}, r[1] = {load_be(in + 4)};
  decrypt_blocks<1>(l, r, ctx);
  store_be(out, l[0] ^ load_be(cv));
  store_be(out + 4, r[0] ^ load_be(cv + 4));
}

void bf_ecb_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const bf_context* ctx) {
  ecb_n<true>(in, out, n, ctx);
}

void bf_ecb_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const bf_context* ctx) {
  ecb_n<false>(in, out, n, ctx);
}

// Each block depends on the previous cipher block, so this one stays serial.
void bf_cbc_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                      const bf_context* ctx) {
  uint32_t l = load_be(cv), r = load_be(cv + 4);
  for (size_t i = 0; i < n; ++i, in += 8, out += 8) {
    l ^= load_be(in);
    r ^= load_be(in + 4);
    encrypt_pair(l, r, ctx);
    store_be(out, l);
    store_be(out + 4, r);
  }
  store_be(cv, l);
  store_be(cv + 4, r);
}

// Decryption chains only through the cipher text, so blocks decrypt four at a time. Every cipher
// block of a group is read before any output is written, which keeps in == out safe.
void bf_cbc_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                      const bf_context* ctx) {
  uint32_t cl = load_be(cv), cr = load_be(cv + 4);
  size_t i = 0;
  for (; i + 4 <= n; i += 4, in += 32, out += 32) {
    uint32_t l[4], r[4], pl[5], pr[5];
    pl[0] = cl;
    pr[0] = cr;
    for (int k = 0; k < 4; ++k) {
      l[k] = pl[k + 1] = load_be(in + 8 * k);
      r[k] = pr[k + 1] = load_be(in + 8 * k + 4);
    }
    decrypt_blocks<4>(l, r, ctx);
    for (int k = 0; k < 4; ++k) {
      store_be(out + 8 * k, l[k] ^ pl[k]);
      store_be(out + 8 * k + 4, r[k] ^ pr[k]);
    }
    cl = pl[4];
    cr = pr[4];
  }
  for (; i < n; ++i, in += 8, out += 8) {
    uint32_t l[1] = {load_be(in)}, r[1] = {load_be(in + 4)};
    const uint32_t nl = l[0], nr = r[0];
    decrypt_blocks<1>(l, r, ctx);
    store_be(out, l[0] ^ cl);
    store_be(out + 4, r[0] ^ cr);
    cl = nl;
    cr = nr;
  }
  store_be(cv, cl);
  store_be(cv + 4, cr);
}

}  // namespace crv
