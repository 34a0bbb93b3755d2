// The compression stage: whole files into gzip streams and back, leaving the size counter and
// (when compressing) the running CRC in the job record.
#pragma once
#include <string>

// Compresses source into a gzip stream in target. Returns 1, or 0 with the status set.
int zip(const std::string& source, const std::string& target);
// Decompresses the gzip stream in source into target. Returns 1, or 0 with the status set.
int unzip(const std::string& source, const std::string& target);
