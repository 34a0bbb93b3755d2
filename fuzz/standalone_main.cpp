// Runs a fuzz target without libFuzzer: over the files named on the command line, or else over
// a fixed number of inputs made from a seeded generator (random bytes and mutations of earlier
// inputs), so that the sanitizer build exercises every reader on every test run.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::FILE* f = std::fopen(argv[i], "rb");
      if (!f) return 1;
      std::vector<uint8_t> bytes;
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(f);
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    return 0;
  }
  std::mt19937 gen(20261212);
  std::vector<uint8_t> previous;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> input;
    if (!previous.empty() && gen() % 2) {
      input = previous;
      for (unsigned flips = gen() % 8 + 1; flips > 0; --flips)
        input[gen() % input.size()] = static_cast<uint8_t>(gen());
      if (gen() % 4 == 0) input.resize(gen() % (input.size() + 1));
    } else {
      input.resize(gen() % 700);
      for (auto& b : input) b = static_cast<uint8_t>(gen() % 4 ? gen() % 16 : gen());
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    previous = input;
  }
  return 0;
}
