// Writing containers: the encryption pipeline that adds one file as a member, and the assembly
// of a whole container for one output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "container.h"
#include "driver.h"
#include "file.h"
#include "job.h"

namespace crv {

// Appends the file rec->name as a member at the end of container: header, data compressed and
// encrypted with the job's choices, key and IV, then the header again with the CRC and sizes,
// which rec receives too. Returns 1, or 0 with the status set (2603 for a file of 4 GiB or
// more, refused before anything is written).
int add(Job& job, File& container, MemberHeader* rec);

// Appends the whole file at path to container at its current position; the count of bytes and
// their CRC go to *result. Returns 1, or 0 with status 2014, 2007, 2001 or 2581.
int CopyTmpFile2ArcFile(Context& ctx, File& container, const std::string& path,
                        StreamResult* result);

// compressed x 1000 / source, rounded, in tenths of a per cent; 0 for an empty source.
uint32_t CompressionRatio(uint32_t compressed, uint32_t source);

// Writes the container job.current_output_name (set to output; a new name chosen in the output
// question replaces it) holding inputs in front of the surviving members of an existing
// container. The destination is replaced whole, or left as it was. Returns 1, also when nothing
// was added; 0 with the status set on failure or abort (2581). When added is given it receives
// the inputs that went into the container (an input kept out by the replace decision did not).
int encode(Job& job, const std::string& output, const std::vector<std::string>& inputs,
           std::vector<std::string>* added = nullptr);

// A temporary file of the pipelines, deleted when it goes out of scope (none while path is
// empty). A failed delete is only logged (2002 under op) and leaves the last error code alone.
struct TemporaryFile {
  TemporaryFile(const Context& ctx, const char* op) : ctx(ctx), op(op) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Remove(); }
  void Remove();

  const Context& ctx;
  const char* op;
  std::string path;
};

// Adds a line to the progress list and, when the job's logging level is at least needed, to the
// log. Returns the line's index in the list.
int AddRunLine(Job& job, const std::string& text, LogLevel needed);

}  // namespace crv
