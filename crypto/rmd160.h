// RIPEMD-160 (ISO/IEC 10118-3): incremental and one-shot digest, and the digest of a file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace crv {

struct rmd160_context {
  uint32_t h[5];
  uint64_t length;  // bytes fed so far
  uint8_t block[64];
  size_t used;  // bytes waiting in block
};

using rmd160_digest = std::array<uint8_t, 20>;

void rmd160_init(rmd160_context* ctx);
void rmd160_update(rmd160_context* ctx, const uint8_t* data, size_t len);
void rmd160_final(rmd160_context* ctx, uint8_t digest[20]);
rmd160_digest rmd160(const uint8_t* data, size_t len);

}  // namespace crv
