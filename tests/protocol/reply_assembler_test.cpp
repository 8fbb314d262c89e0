// Putting a reply together from its datagrams, within the caller's area.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "psi/reply_assembler.h"

namespace {

using Step = psi::ReplyAssembler::Step;

psi::Datagram Reply(std::uint8_t remaining, std::uint16_t total, std::size_t payload,
                    std::uint8_t fill, std::uint8_t status = 0) {
  psi::Datagram d = {0x00, remaining, status, static_cast<std::uint8_t>(total & 0xFF),
                     static_cast<std::uint8_t>(total >> 8), 0, 0, 0, 0, 0, 0, 0, 0};
  d.resize(d.size() + payload, fill);
  return d;
}

// A reply area of kPsiReplyAreaSize bytes followed by a guard region that must
// stay untouched.
struct GuardedArea {
  static constexpr std::size_t kGuard = 4096;
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kPsiReplyAreaSize + kGuard, 0xC5);
  std::span<std::uint8_t> area() { return {bytes.data(), kPsiReplyAreaSize}; }
  bool guardIntact() const {
    return std::all_of(bytes.begin() + kPsiReplyAreaSize, bytes.end(),
                       [](std::uint8_t b) { return b == 0xC5; });
  }
};

TEST(ReplyAssembler, JoinsThreeDatagramsInOrder) {
  GuardedArea buffer;
  psi::ReplyAssembler assembler(buffer.area());
  assembler.StartAttempt();
  EXPECT_EQ(assembler.Add(Reply(2, 25, 10, 'a')), Step::kMore);
  EXPECT_EQ(assembler.Add(Reply(1, 25, 10, 'b')), Step::kMore);
  EXPECT_EQ(assembler.Add(Reply(0, 25, 5, 'c')), Step::kComplete);
  EXPECT_EQ(assembler.received(), 25u);
  EXPECT_EQ(assembler.totalLength(), 25);
  EXPECT_EQ(std::string(buffer.bytes.begin(), buffer.bytes.begin() + 25),
            "aaaaaaaaaabbbbbbbbbbccccc");
}

TEST(ReplyAssembler, FailsEachFaultyReply) {
  struct Case {
    const char* what;
    std::vector<psi::Datagram> datagrams;
    Step last;
  };
  const Case cases[] = {
      {"middle datagram lost", {Reply(2, 25, 10, 'a'), Reply(0, 25, 5, 'c')}, Step::kRejected},
      {"middle datagram twice",
       {Reply(2, 25, 10, 'a'), Reply(1, 25, 10, 'b'), Reply(1, 25, 10, 'b'), Reply(0, 25, 5, 'c')},
       Step::kIncomplete},
      {"status 1", {Reply(0, 5, 5, 'a', 1)}, Step::kRejected},
      {"last datagram short of the total", {Reply(1, 30, 10, 'a'), Reply(0, 30, 5, 'b')},
       Step::kIncomplete},
      {"non-last datagram holds everything", {Reply(1, 10, 10, 'a')}, Step::kRejected},
      {"header cut short", {psi::Datagram(12, 0)}, Step::kRejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuardedArea buffer;
    psi::ReplyAssembler assembler(buffer.area());
    assembler.StartAttempt();
    Step step = Step::kMore;
    for (std::size_t i = 0; i < c.datagrams.size(); ++i) {
      step = assembler.Add(c.datagrams[i]);
      if (i + 1 < c.datagrams.size()) {
        ASSERT_EQ(step, Step::kMore) << "datagram " << i;
      }
    }
    EXPECT_EQ(step, c.last);
  }
}

TEST(ReplyAssembler, NeverWritesPastTheArea) {
  // A total beyond the area fails at once; so does a run of datagrams whose
  // claimed total fits but whose bytes do not.
  {
    GuardedArea buffer;
    psi::ReplyAssembler assembler(buffer.area());
    assembler.StartAttempt();
    EXPECT_EQ(assembler.Add(Reply(8, 21000, 3059, 'x')), Step::kOverflow);
    EXPECT_TRUE(buffer.guardIntact());
  }
  {
    GuardedArea buffer;
    psi::ReplyAssembler assembler(buffer.area());
    assembler.StartAttempt();
    Step step = Step::kMore;
    int accepted = 0;
    // Seven full datagrams claim 20000 bytes but carry 21413; the remaining
    // count stays at 1, as a misbehaving device might send.
    for (int i = 0; i < 7 && step == Step::kMore; ++i) {
      step = assembler.Add(Reply(1, 20000, 3059, 'y'));
      if (step == Step::kMore) ++accepted;
    }
    EXPECT_EQ(step, Step::kOverflow);
    EXPECT_EQ(accepted, 6);
    EXPECT_LE(assembler.received(), static_cast<std::size_t>(kPsiReplyAreaSize));
    EXPECT_TRUE(buffer.guardIntact());
  }
}

TEST(ReplyAssembler, FillsTheAreaExactly) {
  GuardedArea buffer;
  psi::ReplyAssembler assembler(buffer.area());
  assembler.StartAttempt();
  const std::uint16_t total = kPsiReplyAreaSize;
  std::size_t sent = 0;
  Step step = Step::kMore;
  while (step == Step::kMore) {
    const std::size_t piece = std::min<std::size_t>(3059, total - sent);
    sent += piece;
    step = assembler.Add(Reply(sent == total ? 0 : 1, total, piece, 'z'));
  }
  EXPECT_EQ(step, Step::kComplete);
  EXPECT_EQ(assembler.received(), static_cast<std::size_t>(kPsiReplyAreaSize));
  EXPECT_EQ(buffer.bytes[kPsiReplyAreaSize - 1], 'z');
  EXPECT_TRUE(buffer.guardIntact());
}

TEST(ReplyAssembler, StartsEachAttemptAfresh) {
  GuardedArea buffer;
  psi::ReplyAssembler assembler(buffer.area());
  assembler.StartAttempt();
  ASSERT_EQ(assembler.Add(Reply(4, 50, 10, 'a')), Step::kMore);
  // The request went out again and the answer is now one datagram long.
  assembler.StartAttempt();
  EXPECT_EQ(assembler.received(), 0u);
  EXPECT_EQ(assembler.Add(Reply(0, 3, 3, 'n')), Step::kComplete);
  EXPECT_EQ(std::string(buffer.bytes.begin(), buffer.bytes.begin() + 3), "nnn");
}

}  // namespace
