// Throughput of our DES, triple DES and Blowfish bulk forms against OpenSSL's, on 16 KiB buffers,
// followed by one "ratio CIPHER-MODE-DIR ours/openssl = X.XX" line per case. The wide DES runs on
// the widest vector unit the processor has; --des_width=64|128|256|512 picks another.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/des.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blowfish.h"
#include "des.h"
#include "des_wide.h"

// OpenSSL's low-level DES and Blowfish calls are deprecated but remain the plain block-at-a-time
// code we want to compare with.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace crv;

namespace {

constexpr size_t kBufferBytes = 16 * 1024;
constexpr size_t kBlocks = kBufferBytes / 8;

// Keys for both implementations, built from the same random bytes.
struct Keys {
  uint8_t bytes[56];
  des_key_schedule k1, k2, k3;
  DES_key_schedule o1, o2, o3;
  bf_context bf;
  BF_KEY obf;
};

using BufferFn = std::function<void(uint8_t* buf, uint8_t iv[8])>;

struct Case {
  std::string name;  // CIPHER-MODE-DIR
  BufferFn ours;
  BufferFn openssl;
};

std::vector<Case> make_cases(Keys& k) {
  auto oblk = [](uint8_t* p) { return reinterpret_cast<DES_cblock*>(p); };
  // OpenSSL's ECB calls take one block, so its side loops over the buffer.
  auto ecb_des = [oblk](uint8_t* buf, DES_key_schedule* ks, int enc) {
    for (size_t i = 0; i < kBlocks; ++i)
      DES_ecb_encrypt(oblk(buf + 8 * i), oblk(buf + 8 * i), ks, enc);
  };
  auto ecb_des3 = [oblk](uint8_t* buf, DES_key_schedule* a, DES_key_schedule* b,
                         DES_key_schedule* c, int enc) {
    for (size_t i = 0; i < kBlocks; ++i)
      DES_ecb3_encrypt(oblk(buf + 8 * i), oblk(buf + 8 * i), a, b, c, enc);
  };
  auto ecb_bf = [](uint8_t* buf, const BF_KEY* key, int enc) {
    for (size_t i = 0; i < kBlocks; ++i) BF_ecb_encrypt(buf + 8 * i, buf + 8 * i, key, enc);
  };
  DES_key_schedule* o1 = &k.o1;
  DES_key_schedule* o2 = &k.o2;
  DES_key_schedule* o3 = &k.o3;
  const Keys* p = &k;
  return {
      {"des-ecb-enc", [p](uint8_t* b, uint8_t*) { des_ecb_encrypt_n(b, b, kBlocks, &p->k1); },
       [=](uint8_t* b, uint8_t*) { ecb_des(b, o1, DES_ENCRYPT); }},
      {"des-ecb-dec", [p](uint8_t* b, uint8_t*) { des_ecb_decrypt_n(b, b, kBlocks, &p->k1); },
       [=](uint8_t* b, uint8_t*) { ecb_des(b, o1, DES_DECRYPT); }},
      {"des-cbc-enc",
       [p](uint8_t* b, uint8_t* iv) { des_cbc_encrypt_n(b, b, kBlocks, iv, &p->k1); },
       [=](uint8_t* b, uint8_t* iv) {
         DES_ncbc_encrypt(b, b, kBufferBytes, o1, oblk(iv), DES_ENCRYPT);
       }},
      {"des-cbc-dec",
       [p](uint8_t* b, uint8_t* iv) { des_cbc_decrypt_n(b, b, kBlocks, iv, &p->k1); },
       [=](uint8_t* b, uint8_t* iv) {
         DES_ncbc_encrypt(b, b, kBufferBytes, o1, oblk(iv), DES_DECRYPT);
       }},
      {"des-ede-ecb-enc",
       [p](uint8_t* b, uint8_t*) { des3_ede_encrypt_n(b, b, kBlocks, &p->k1, &p->k2); },
       [=](uint8_t* b, uint8_t*) { ecb_des3(b, o1, o2, o1, DES_ENCRYPT); }},
      {"des-ede-ecb-dec",
       [p](uint8_t* b, uint8_t*) { des3_ede_decrypt_n(b, b, kBlocks, &p->k1, &p->k2); },
       [=](uint8_t* b, uint8_t*) { ecb_des3(b, o1, o2, o1, DES_DECRYPT); }},
      {"des-ede-cbc-enc",
       [p](uint8_t* b, uint8_t* iv) { des3_cbc_ede_encrypt_n(b, b, kBlocks, iv, &p->k1, &p->k2); },
       [=](uint8_t* b, uint8_t* iv) {
         DES_ede2_cbc_encrypt(b, b, kBufferBytes, o1, o2, oblk(iv), DES_ENCRYPT);
       }},
      {"des-ede-cbc-dec",
       [p](uint8_t* b, uint8_t* iv) { des3_cbc_ede_decrypt_n(b, b, kBlocks, iv, &p->k1, &p->k2); },
       [=](uint8_t* b, uint8_t* iv) {
         DES_ede2_cbc_encrypt(b, b, kBufferBytes, o1, o2, oblk(iv), DES_DECRYPT);
       }},
      // OpenSSL has no EEE; its three-key EDE does the same work.
      {"des-eee-ecb-enc",
       [p](uint8_t* b, uint8_t*) { des3_eee_encrypt_n(b, b, kBlocks, &p->k1, &p->k2, &p->k3); },
       [=](uint8_t* b, uint8_t*) { ecb_des3(b, o1, o2, o3, DES_ENCRYPT); }},
      {"des-eee-ecb-dec",
       [p](uint8_t* b, uint8_t*) { des3_eee_decrypt_n(b, b, kBlocks, &p->k1, &p->k2, &p->k3); },
       [=](uint8_t* b, uint8_t*) { ecb_des3(b, o1, o2, o3, DES_DECRYPT); }},
      {"des-eee-cbc-enc",
       [p](uint8_t* b, uint8_t* iv) {
         des3_cbc_eee_encrypt_n(b, b, kBlocks, iv, &p->k1, &p->k2, &p->k3);
       },
       [=](uint8_t* b, uint8_t* iv) {
         DES_ede3_cbc_encrypt(b, b, kBufferBytes, o1, o2, o3, oblk(iv), DES_ENCRYPT);
       }},
      {"des-eee-cbc-dec",
       [p](uint8_t* b, uint8_t* iv) {
         des3_cbc_eee_decrypt_n(b, b, kBlocks, iv, &p->k1, &p->k2, &p->k3);
       },
       [=](uint8_t* b, uint8_t* iv) {
         DES_ede3_cbc_encrypt(b, b, kBufferBytes, o1, o2, o3, oblk(iv), DES_DECRYPT);
       }},
      {"bf-ecb-enc", [p](uint8_t* b, uint8_t*) { bf_ecb_encrypt_n(b, b, kBlocks, &p->bf); },
       [=](uint8_t* b, uint8_t*) { ecb_bf(b, &p->obf, BF_ENCRYPT); }},
      {"bf-ecb-dec", [p](uint8_t* b, uint8_t*) { bf_ecb_decrypt_n(b, b, kBlocks, &p->bf); },
       [=](uint8_t* b, uint8_t*) { ecb_bf(b, &p->obf, BF_DECRYPT); }},
      {"bf-cbc-enc", [p](uint8_t* b, uint8_t* iv) { bf_cbc_encrypt_n(b, b, kBlocks, iv, &p->bf); },
       [=](uint8_t* b, uint8_t* iv) {
         BF_cbc_encrypt(b, b, kBufferBytes, &p->obf, iv, BF_ENCRYPT);
       }},
      {"bf-cbc-dec", [p](uint8_t* b, uint8_t* iv) { bf_cbc_decrypt_n(b, b, kBlocks, iv, &p->bf); },
       [=](uint8_t* b, uint8_t* iv) {
         BF_cbc_encrypt(b, b, kBufferBytes, &p->obf, iv, BF_DECRYPT);
       }},
  };
}

void run_case(benchmark::State& state, const BufferFn& fn) {
  std::vector<uint8_t> buf(kBufferBytes);
  std::mt19937 gen(98);
  for (auto& b : buf) b = static_cast<uint8_t>(gen());
  uint8_t iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) {
    fn(buf.data(), iv);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kBufferBytes));
}

// Prints as usual and keeps the best throughput seen for every benchmark name, so that a run
// slowed down by other work on the machine does not decide the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // No colour codes: the ratio lines that follow the table must read exactly as printed.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      double& best = best_[run.run_name.function_name];
      best = std::max(best, static_cast<double>(it->second));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios(const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      const auto ours = best_.find(c.name + "/ours");
      const auto theirs = best_.find(c.name + "/openssl");
      if (ours == best_.end() || theirs == best_.end() || theirs->second <= 0) continue;
      GetOutputStream() << "ratio " << c.name << " ours/openssl = " << std::fixed
                        << std::setprecision(2) << ours->second / theirs->second << "\n";
    }
  }

 private:
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  // Our own flag first; the library rejects flags it does not know.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--des_width=", 12) != 0) continue;
    if (!des_wide_force_width(std::atoi(argv[i] + 12))) {
      std::cerr << "this processor cannot run the wide DES at " << argv[i] + 12 << " blocks\n";
      return 1;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  auto keys = std::make_unique<Keys>();
  std::mt19937 gen(1998);
  for (auto& b : keys->bytes) b = static_cast<uint8_t>(gen());
  des_set_key3(keys->bytes, &keys->k1, &keys->k2, &keys->k3);
  auto oblk = [&](int i) { return reinterpret_cast<const_DES_cblock*>(keys->bytes + 8 * i); };
  DES_set_key_unchecked(oblk(0), &keys->o1);
  DES_set_key_unchecked(oblk(1), &keys->o2);
  DES_set_key_unchecked(oblk(2), &keys->o3);
  bf_set_key(keys->bytes, sizeof keys->bytes, &keys->bf);
  BF_set_key(&keys->obf, sizeof keys->bytes, keys->bytes);

  const std::vector<Case> cases = make_cases(*keys);
  // Three passes over all cases rather than three repetitions in a row, so that a busy spell on
  // the machine cannot fall on every sample of one side.
  for (int pass = 0; pass < 3; ++pass) {
    for (const Case& c : cases) {
      benchmark::RegisterBenchmark((c.name + "/ours").c_str(), run_case, c.ours);
      benchmark::RegisterBenchmark((c.name + "/openssl").c_str(), run_case, c.openssl);
    }
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios(cases);
  // Which form the DES ratios measured.
  reporter.GetOutputStream() << "wide DES unit " << des_wide_unit() << ", " << des_wide_width()
                             << " blocks a batch\n";
  benchmark::Shutdown();
  return 0;
}
