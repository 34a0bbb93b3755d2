// The wipe pass transform on the DES engine: whole blocks through its bulk ECB form, so a pass
// over a large buffer runs on the wide, bitsliced DES.
#include "pass_transform.h"

#include <algorithm>
#include <cstring>

#include "des.h"

namespace crv {

void WipePassTransform(uint8_t* data, size_t length, const std::string& path) {
  uint8_t key[8] = {};
  std::memcpy(key, path.data(), std::min(path.size(), sizeof key));
  des_key_schedule ks;
  des_set_key(key, &ks);

  size_t blocks = length / 8;
  des_ecb_encrypt_n(data, data, blocks, &ks);
  size_t rest = length % 8;
  if (rest > 0) {
    uint8_t scratch[8] = {};
    std::memcpy(scratch, data + blocks * 8, rest);
    des_ecb_encrypt(scratch, scratch, &ks);
    std::memcpy(data + blocks * 8, scratch, rest);
  }
}

}  // namespace crv
