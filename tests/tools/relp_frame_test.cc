/*
 * Checks that encoded RELP frames come back whole from a reader fed one byte, seven bytes or the
 * whole stream at a time, and that malformed input is refused. Bytes go in through Append, then
 * Next hands out finished frames until it returns none. An empty error then means that more bytes
 * are needed, a filled one that the input is not RELP.
 */
#include "tools/lgr/ship/relp_frame.h"

#include <gtest/gtest.h>

namespace {

TEST(RelpFrameTest, FramesAreReadWholeHoweverTheBytesArrive) {
  const std::string stream = lgr::EncodeRelpFrame(1, "rsp", "200 OK\nrelp_version=0") +
                             lgr::EncodeRelpFrame(2, "rsp", "") +
                             lgr::EncodeRelpFrame(0, "serverclose", "") +
                             lgr::EncodeRelpFrame(999999999, "rsp", "500 no\n\n");
  // The length counts the data alone: 6 + 1 + 14 = 21 bytes, without the line feed that closes the
  // frame.
  ASSERT_EQ(stream.substr(0, 32), "1 rsp 21 200 OK\nrelp_version=0\n2");
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(piece);
    lgr::RelpFrameReader reader(1024);
    std::vector<lgr::RelpFrame> frames;
    std::string error;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.Append(std::string_view(stream).substr(at, piece));
      while (auto frame = reader.Next(error)) frames.push_back(*frame);
    }
    EXPECT_EQ(error, "");
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].transaction, 1u);
    EXPECT_EQ(frames[0].command, "rsp");
    EXPECT_EQ(frames[0].data, "200 OK\nrelp_version=0");
    EXPECT_EQ(frames[1].data, "");
    EXPECT_EQ(frames[2].command, "serverclose");
    EXPECT_EQ(frames[3].transaction, 999999999u);
    EXPECT_EQ(lgr::RelpResponseCode(frames[3].data), 500);
  }
}

TEST(RelpFrameTest, WhatIsNotRelpIsAnError) {
  // "1 rsp 3 200X" has an X where the closing line feed belongs, 2000 is over the reader's limit
  // of 1000, and 1234567890 has one digit more than the transaction accepted above.
  for (const std::string bad : {"x rsp 0\n", "1 rsp 3 200X", "1 rsp 3200\n", "1 r-p 0\n",
                                "1  rsp 0\n", "1 rsp 2000\n", "1234567890 rsp 0\n",
                                "HTTP/1.1 400 Bad Request\r\n"}) {
    SCOPED_TRACE(bad);
    lgr::RelpFrameReader reader(1000);
    reader.Append(bad);
    std::string error;
    EXPECT_FALSE(reader.Next(error));
    EXPECT_NE(error, "");
  }
  EXPECT_EQ(lgr::RelpResponseCode("200 OK"), 200);
  EXPECT_EQ(lgr::RelpResponseCode("200"), 200);
  EXPECT_FALSE(lgr::RelpResponseCode("20 OK"));
  EXPECT_FALSE(lgr::RelpResponseCode("2000"));
}

}  // namespace
