// The compression stage: whole files into gzip streams and back.
#pragma once
#include <string>

#include "driver.h"
#include "job.h"

namespace crv {

// Compresses source into a gzip stream in target. The CRC-32 and size of source go to *result;
// ctx.stage_bytes counts the bytes read. Returns 1, or 0 with the status set (2581 on abort).
int zip(Context& ctx, const std::string& source, const std::string& target, StreamResult* result);
// Decompresses the gzip stream in source into target; the size written goes to result->size
// (no CRC). Returns 1, or 0 with the status set.
int unzip(Context& ctx, const std::string& source, const std::string& target, StreamResult* result);

}  // namespace crv
