// Self-extracting output: the compressed stub that is put in front of a container.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "job.h"

namespace crv {

// The stub program as one gzip stream. Defined by the generated crv_sfxstub library, which every
// program that writes self-extracting files links.
void GetCompressedStub(const uint8_t** data, size_t* size);

// Creates path (replacing an existing file) holding the compressed stub. Returns the number of
// bytes written with status 0, or 0 after reporting 2000 or 2001.
int write_sfx(Context& ctx, const std::string& path);

}  // namespace crv
