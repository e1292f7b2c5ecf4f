#include "protocol/FileCrc32.h"

#include <gtest/gtest.h>

#include <string>

namespace scr {
namespace {

// The check value of CRC-32/ISO-HDLC, and the same sum taken in pieces.
TEST(Crc32Update, GivesTheStandardCheckValueWholeOrInPieces) {
  EXPECT_EQ(Crc32Update(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(Crc32Update(0, "1234"), "56789"), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0, ""), 0u);
}

}  // namespace
}  // namespace scr
