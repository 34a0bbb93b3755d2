// The wide DES's choice of vector unit, its round-key masks, and the ECB and CBC-decryption
// loops around the bitsliced batches.
#include "des_wide.h"

#include <atomic>
#include <cstring>

#include "secure.h"

namespace crv {

void des_wide_run_portable(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k);
#if defined(__x86_64__) || defined(__i386__)
void des_wide_run_sse2(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k);
void des_wide_run_avx2(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k);
void des_wide_run_avx512(const uint8_t* in, uint8_t* out, size_t batches, const DesWideKeys& k);
#endif

namespace {

using RunFn = void (*)(const uint8_t*, uint8_t*, size_t, const DesWideKeys&);

struct Unit {
  int width;  // blocks per batch
  const char* name;
  RunFn run;
};

// Widest first.
constexpr Unit kUnits[] = {
#if defined(__x86_64__) || defined(__i386__)
    {512, "avx512", des_wide_run_avx512},
    {256, "avx2", des_wide_run_avx2},
    {128, "sse2", des_wide_run_sse2},
#endif
    {64, "portable", des_wide_run_portable},
};
constexpr int kUnitCount = sizeof kUnits / sizeof kUnits[0];

bool Supported(const Unit& u) {
#if defined(__x86_64__) || defined(__i386__)
  // __builtin_cpu_supports also checks that the system saves the vector registers.
  if (u.width == 512) return __builtin_cpu_supports("avx512f");
  if (u.width == 256) return __builtin_cpu_supports("avx2");
  if (u.width == 128) return __builtin_cpu_supports("sse2");
#endif
  return u.width == 64;
}

int Widest() {
  for (int i = 0; i < kUnitCount; ++i)
    if (Supported(kUnits[i])) return i;
  return kUnitCount - 1;
}

// Index into kUnits of the unit in use; -1 until first asked.
std::atomic<int> g_unit{-1};

const Unit& Current() {
  int i = g_unit.load(std::memory_order_relaxed);
  if (i < 0) {
    i = Widest();
    g_unit.store(i, std::memory_order_relaxed);
  }
  return kUnits[i];
}

// A tail shorter than this share of a batch costs less through the single-block rounds than
// as a whole batch padded out.
constexpr size_t kTailShare = 8;

}  // namespace

void des_wide_add_pass(DesWideKeys* k, const des_key_schedule* ks, bool decrypt) {
  uint32_t(*m)[48] = k->mask[k->passes++];
  for (int round = 0; round < 16; ++round) {
    // The schedule holds the six key bits of S-box j in bits 2..7 of byte 3 - j / 2 of word
    // j % 2 of the round, first bit highest.
    const uint32_t* w = ks->subkey + 2 * (decrypt ? 15 - round : round);
    for (int j = 0; j < 8; ++j) {
      const uint32_t group = w[j % 2] >> (8 * (3 - j / 2) + 2);
      for (int t = 0; t < 6; ++t) m[round][6 * j + t] = 0u - ((group >> (5 - t)) & 1);
    }
  }
}

size_t des_wide_min_blocks() {
  return Current().width / kTailShare;
}

size_t des_wide_ecb(const uint8_t* in, uint8_t* out, size_t n, const DesWideKeys& k) {
  const Unit& u = Current();
  const size_t width = static_cast<size_t>(u.width);
  const size_t full = n / width;
  if (full > 0) u.run(in, out, full, k);
  size_t done = full * width;
  const size_t rest = n - done;
  if (rest == 0 || rest < width / kTailShare) return done;
  alignas(64) uint8_t batch[512 * 8];
  std::memcpy(batch, in + 8 * done, 8 * rest);
  std::memset(batch + 8 * rest, 0, 8 * (width - rest));
  u.run(batch, batch, 1, k);
  std::memcpy(out + 8 * done, batch, 8 * rest);
  SecureZero(batch, 8 * rest);
  return n;
}

size_t des_wide_cbc_decrypt(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const DesWideKeys& k) {
  const Unit& u = Current();
  const size_t width = static_cast<size_t>(u.width);
  // Each block's chaining value is the cipher block before it; in may be out, so a batch's
  // chaining values are copied out before the batch is overwritten.
  alignas(64) uint8_t chain[512 * 8];
  alignas(64) uint8_t batch[512 * 8];
  size_t done = 0;
  while (done < n) {
    const size_t count = n - done < width ? n - done : width;
    if (count < width && count < width / kTailShare) break;
    const uint8_t* src = in + 8 * done;
    uint8_t* dst = out + 8 * done;
    std::memcpy(chain, cv, 8);
    std::memcpy(chain + 8, src, 8 * (count - 1));
    std::memcpy(cv, src + 8 * (count - 1), 8);
    if (count == width) {
      u.run(src, dst, 1, k);
    } else {
      std::memcpy(batch, src, 8 * count);
      std::memset(batch + 8 * count, 0, 8 * (width - count));
      u.run(batch, batch, 1, k);
      std::memcpy(dst, batch, 8 * count);
      SecureZero(batch, 8 * count);
    }
    for (size_t i = 0; i < 8 * count; i += 8) {
      uint64_t block, prev;
      std::memcpy(&block, dst + i, 8);
      std::memcpy(&prev, chain + i, 8);
      block ^= prev;
      std::memcpy(dst + i, &block, 8);
    }
    done += count;
  }
  return done;
}

bool des_wide_supported(int width) {
  for (const Unit& u : kUnits)
    if (u.width == width) return Supported(u);
  return false;
}

int des_wide_width() {
  return Current().width;
}

int des_wide_force_width(int width) {
  if (width == 0) {
    g_unit.store(Widest(), std::memory_order_relaxed);
    return 1;
  }
  for (int i = 0; i < kUnitCount; ++i) {
    if (kUnits[i].width == width && Supported(kUnits[i])) {
      g_unit.store(i, std::memory_order_relaxed);
      return 1;
    }
  }
  return 0;
}

const char* des_wide_unit() {
  return Current().name;
}

}  // namespace crv
