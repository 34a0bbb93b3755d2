// RIPEMD-160: the designers' vectors, the streaming interface against the one-shot digest, and
// OpenSSL as an independent oracle.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"  // OpenSSL's RIPEMD160() is the oracle
#include <gtest/gtest.h>
#include <openssl/ripemd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hex.h"
#include "rmd160.h"
#include "scratch.h"

using namespace crv;

namespace {

// Comparing hex strings makes a failing digest readable in the test output.
std::string Hex(const rmd160_digest& d) {
  return bytes_to_hex(d.data(), d.size());
}

struct DigestVector {
  const char* text;
  int repeat;  // the text is hashed this many times over
  const char* digest;
};

// ISO/IEC 10118-3 test vectors, as published on the RIPEMD-160 page of Bosselaers, Dobbertin
// and Preneel.
constexpr DigestVector kVectors[] = {
    {"", 1, "9C1185A5C5E9FC54612808977EE8F548B2258D31"},
    {"a", 1, "0BDC9D2D256B3EE9DAAE347BE6F4DC835A467FFE"},
    {"abc", 1, "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
    {"message digest", 1, "5D0689EF49D2FAE572B881B123A85FFA21595F36"},
    {"abcdefghijklmnopqrstuvwxyz", 1, "F71C27109C692C1B56BBDCEB5B9D2865B3708DBC"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "12A053384A9C0C88E405A06C27DCF49ADA62EB2B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
     "B0E20B6E3116640286ED3A87A5713079B21F5189"},
    {"1234567890", 8, "9B752E45573D4B39F4DBD3323CAB82BF63326BFB"},
    {"a", 1000000, "52783243C1697BDBE16D37F97F68F08325DC1528"},
};

// GoogleTest finds PrintTo through argument-dependent lookup, so a case prints as, for example, 8
// x "1234567890".
void PrintTo(const DigestVector& v, std::ostream* os) {
  *os << v.repeat << " x \"" << v.text << "\"";
}

class Rmd160Vector : public ::testing::TestWithParam<DigestVector> {};

TEST_P(Rmd160Vector, Digest) {
  std::string message;
  for (int i = 0; i < GetParam().repeat; ++i) message += GetParam().text;
  const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
  EXPECT_EQ(Hex(rmd160(bytes, message.size())), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Published, Rmd160Vector, ::testing::ValuesIn(kVectors));

// Feeds the message in pieces, cycling through the pattern and clipping the last piece to what
// remains. A 0 in the pattern makes an empty update.
rmd160_digest Streamed(const std::vector<uint8_t>& message, const std::vector<size_t>& pieces) {
  rmd160_context ctx;
  rmd160_init(&ctx);
  size_t at = 0;
  for (size_t i = 0; at < message.size(); ++i) {
    const size_t take = std::min(pieces[i % pieces.size()], message.size() - at);
    rmd160_update(&ctx, message.data() + at, take);
    at += take;
  }
  rmd160_digest d;
  rmd160_final(&ctx, d.data());
  return d;
}

// Splits at every point from 0 to 200. Split 0 starts with an empty update, and split 200 ends on
// one full update.
TEST(Rmd160, EverySplitGivesTheOneShotDigest) {
  const std::vector<uint8_t> message = RandomBytes(200, 160);
  const rmd160_digest whole = rmd160(message.data(), message.size());
  for (size_t split = 0; split <= message.size(); ++split) {
    EXPECT_EQ(Streamed(message, {split, message.size()}), whole) << "split at " << split;
  }
  // Repeating chunk patterns, with empty updates and pieces that straddle block boundaries.
  const std::vector<std::vector<size_t>> patterns = {{1}, {0, 7}, {63}, {64}, {65, 1}, {3, 120}};
  for (const auto& pattern : patterns) {
    EXPECT_EQ(Streamed(message, pattern), whole) << "first piece " << pattern[0];
  }
}

// Covering every length from 0 to 300 passes each padding edge. At 55 bytes the padding fits in
// one block, and at 56 it needs another.
TEST(Rmd160, MatchesOpenSslAtEveryLength) {
  const std::vector<uint8_t> data = RandomBytes(300, 10118);
  for (size_t len = 0; len <= data.size(); ++len) {
    rmd160_digest theirs;
    RIPEMD160(data.data(), len, theirs.data());
    EXPECT_EQ(Hex(rmd160(data.data(), len)), Hex(theirs)) << "length " << len;
  }
}

}  // namespace
