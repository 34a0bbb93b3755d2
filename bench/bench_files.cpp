// Whole files: crv98-cli beside openssl enc, pigz piped into openssl enc, and shred, on one file of
// the size given, each pair timed alternately and the medians compared. Run by hand:
//   bench_files SIZE[K|M|G] [RUNS] [FOLDER]
// prints "ratio WORK ours/peer = X.XX" (above 1: ours is faster) and the peak resident memory of
// each side.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct Measure {
  double seconds;
  long peak_kib;
};

// Runs argv with file descriptors 3 and 4 reading the given files (when not empty) and the
// environment's settings folder pointed at a scratch folder. Exits on failure: a benchmark of a
// failing command would compare nothing.
Measure Run(const std::vector<std::string>& argv, const std::string& fd3 = "",
            const std::string& fd4 = "") {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!fd3.empty()) dup2(open(fd3.c_str(), O_RDONLY), 3);
    if (!fd4.empty()) dup2(open(fd4.c_str(), O_RDONLY), 4);
    // The programs' progress lines would only disturb the table.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (!getenv("CRV_BENCH_VERBOSE")) dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    std::fprintf(stderr, "failed (status %d): %s\n(CRV_BENCH_VERBOSE=1 shows its output)\n", status,
                 line.c_str());
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

std::vector<std::string> Shell(const std::string& command) {
  return {"/bin/sh", "-c", command};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One comparison: set-up before every run (not timed), then ours and the peer's command, in
// alternating order.
struct Case {
  std::string work;
  std::function<void()> prepare;
  std::function<Measure()> ours;
  std::function<Measure()> peer;
};

void Compare(const Case& c, int runs) {
  std::vector<double> ours, peer;
  long ours_kib = 0, peer_kib = 0;
  for (int i = 0; i < runs; ++i) {
    for (int side = 0; side < 2; ++side) {
      bool ours_turn = (side == 0) == (i % 2 == 0);
      c.prepare();
      Measure m = ours_turn ? c.ours() : c.peer();
      (ours_turn ? ours : peer).push_back(m.seconds);
      long& kib = ours_turn ? ours_kib : peer_kib;
      kib = std::max(kib, m.peak_kib);
    }
  }
  double o = Median(ours), p = Median(peer);
  std::printf("ratio %s ours/peer = %.2f   (medians %.3f s / %.3f s)\n", c.work.c_str(), p / o, o,
              p);
  std::printf("peak memory %s ours = %.1f MiB, peer = %.1f MiB\n", c.work.c_str(),
              ours_kib / 1024.0, peer_kib / 1024.0);
  std::fflush(stdout);
}

uint64_t ParseSize(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  uint64_t unit = 1;
  if (*end == 'K' || *end == 'k') unit = 1 << 10;
  if (*end == 'M' || *end == 'm') unit = 1 << 20;
  if (*end == 'G' || *end == 'g') unit = 1 << 30;
  return static_cast<uint64_t>(value * static_cast<double>(unit));
}

// Text-like data that compresses about as well as documents do: words from a small vocabulary
// in random order, with some random bytes mixed in.
void MakeInput(const std::string& path, uint64_t size) {
  static const char* kWords[] = {"the",    "container", "member", "cipher",  "block",
                                 "stream", "of",        "and",    "archive", "key",
                                 "wiping", "folder",    "file",   "header",  "record",
                                 "bytes",  "\n",        "a",      "to",      "Corvid"};
  std::mt19937_64 rng(98);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::string chunk;
  for (uint64_t done = 0; done < size;) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) {
      uint64_t r = rng();
      if (r % 16 == 0) {
        for (int i = 0; i < 8; ++i) chunk.push_back(static_cast<char>(rng()));
      } else {
        chunk += kWords[r % 20];
        chunk.push_back(' ');
      }
    }
    size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - done));
    std::fwrite(chunk.data(), 1, n, f);
    done += n;
  }
  std::fclose(f);
}

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SIZE[K|M|G] [RUNS] [FOLDER]\n", argv[0]);
    return 2;
  }
  const uint64_t size = ParseSize(argv[1]);
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  fs::path base = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path();
  const fs::path dir_path = base / ("crv98-bench-" + std::to_string(getpid()));
  const std::string dir = dir_path.string();
  fs::create_directories(dir_path / "config");
  fs::create_directories(dir_path / "out");
  // Our program's settings store goes to the scratch folder.
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("HOME", dir.c_str(), 1);
  const std::string cli = CRV_CLI;
  const std::string input = dir + "/input.bin";
  const std::string work = dir + "/work.bin";
  MakeInput(input, size);
  std::printf("file of %llu bytes, %d runs a side\n", static_cast<unsigned long long>(size), runs);

  const std::string iv = "0123456789ABCDEF";
  const std::string key56 =
      "0123456789ABCDEFFEDCBA98765432100F1E2D3C4B5A69788796A5B4C3D2E1F0"
      "13579BDF02468ACE2468ACE013579BDF00112233445566778899AABB";
  const std::string iv_file = dir + "/iv.hex";
  WriteText(iv_file, iv);
  auto copy_input = [&] { fs::copy_file(input, work, fs::copy_options::overwrite_existing); };

  struct Cipher {
    const char* name;  // in WORK
    const char* ours;  // crv98-cli -c
    const char* peer;  // openssl enc cipher
    size_t key_digits;
  };
  const Cipher ciphers[] = {{"DES-CBC", "des", "-des-cbc", 16},
                            {"3DES-EDE-CBC", "3des-ede", "-des-ede-cbc", 32},
                            {"BF-CBC", "blowfish", "-bf-cbc", 112}};
  for (const Cipher& c : ciphers) {
    const std::string key = key56.substr(0, c.key_digits);
    const std::string key_file = dir + "/" + c.ours + ".hex";
    WriteText(key_file, key);
    // OpenSSL's Blowfish takes 16 key bytes; the key length does not change its speed.
    const std::string peer_key = key.substr(0, std::min<size_t>(key.size(), 32));
    const std::string openssl = std::string("openssl enc ") + c.peer +
                                " -provider legacy -provider default -K " + peer_key + " -iv " + iv;
    const std::string container = work + ".crv98";
    auto ours_encrypt = [&] {
      return Run({cli, "encrypt", "-e", "crv98", "-c", c.ours, "-m", "cbc", "--no-compress",
                  "--if-exists", "overwrite", "--key-hex-fd", "3", "--iv-hex-fd", "4", work},
                 key_file, iv_file);
    };
    Compare({std::string("encrypt ") + c.name, copy_input, ours_encrypt,
             [&] { return Run(Shell(openssl + " -in " + work + " -out " + work + ".enc")); }},
            runs);

    // The encrypted files to decrypt, made once.
    copy_input();
    ours_encrypt();
    Run(Shell(openssl + " -in " + work + " -out " + work + ".enc"));
    Compare({std::string("decrypt ") + c.name, [] {},
             [&] {
               return Run({cli, "decrypt", "-C", dir + "/out", "--overwrite", "always",
                           "--key-hex-fd", "3", container},
                          key_file);
             },
             [&] {
               return Run(Shell(openssl + " -d -in " + work + ".enc -out " + dir + "/out/peer"));
             }},
            runs);
    if (std::string(c.ours) == "des") {
      Compare({std::string("compress+encrypt ") + c.name, copy_input,
               [&] {
                 return Run(
                     {cli, "encrypt", "-e", "crv98", "-c", c.ours, "-m", "cbc", "--compress",
                      "--if-exists", "overwrite", "--key-hex-fd", "3", "--iv-hex-fd", "4", work},
                     key_file, iv_file);
               },
               [&] {
                 return Run(
                     Shell("pigz -p1 -6 < " + work + " | " + openssl + " -out " + work + ".enc"));
               }},
              runs);
    }
  }

  Compare({"wipe 3+zeros", copy_input,
           [&] {
             return Run({cli, "wipe", "--passes", "4", "-y", work});
           },
           [&] {
             return Run({"shred", "-n3", "-z", "-u", work});
           }},
          runs);
  fs::remove_all(dir_path);
  return 0;
}
