// Every SysEx request over real MIDI ports on JACK, its reply byte for byte, and the
// same module seen over the serial side.
#include "tests/sim/midi_sim.h"
#include "tests/sim/serial_upload.h"
#include "tests/sim/sysex_bytes.h"

#include <gtest/gtest.h>

namespace zarvox::test {
namespace {

// The text of the 18 reply to a 17 request for `n`; "<no reply>" when it is not one.
QByteArray paramText(MidiPeer& peer, int n) {
  // quietMs 0 is used because a 17 request is answered with exactly one message.
  const QList<QByteArray> replies = peer.exchange(sysEx(0x17, num14(n)), 1, 0);
  // A missing or foreign reply gives a readable "<no reply>" instead of an index error.
  if (replies.size() != 1 || !replies[0].startsWith(sysEx(0x18).chopped(1))) return "<no reply>";
  // The text lies between the 6-byte header and the final F7, hence size − 7 bytes.
  return replies[0].mid(6, replies[0].size() - 7);
}

TEST(SimMidiRequests, StatusRepliesToPingTextCommandsAndValues) {
  struct Case {
    const char* name;
    QByteArray request;
    int status;
  };
  // Cases written as raw bytes fix the form on the wire, independent of the sysEx and commandText
  // helpers. Status 0 means accepted and status 1 means rejected.
  const Case cases[] = {
      {"ping", hexBytes("F0 00 20 04 33 01 F7"), 0},
      {"WEN=1", hexBytes("F0 00 20 04 33 03 57 45 4E 3D 31 00 F7"), 0},
      {"WEN=2", commandText("WEN=2"), 1},
      {"1000=64 as text", commandText("1000=64"), 0},
      {"unknown command", commandText("XYZ=1"), 1},
      {"value above 255 as text", commandText("1001=256"), 1},
      {"parameter past the table as text", commandText("4096=1"), 1},
      {"read-only name", commandText("254=1"), 1},
      {"07 (1002, 77)", sysEx(0x07, num14(1002) + num14(77)), 0},
      {"07 value above 255", sysEx(0x07, num14(1001) + num14(256)), 1},
      {"07 parameter past the table", sysEx(0x07, num14(5000) + num14(1)), 1},
  };
  MidiSim sim;
  ASSERT_TRUE(sim.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each request must get exactly one status reply, with nothing further within exchange's 50
    // ms.
    EXPECT_EQ(sim.peer->exchange(c.request), QList<QByteArray>{statusReply(c.status)});
  }
  // The values set by the cases read back. Parameter 1001 keeps 8 because both attempts to set 256
  // were rejected.
  EXPECT_EQ(paramText(*sim.peer, 1000), "64");
  EXPECT_EQ(paramText(*sim.peer, 1001), "8");
  EXPECT_EQ(paramText(*sim.peer, 1002), "77");
  // The module's known set-value bytes.
  EXPECT_EQ(sim.peer->exchange(hexBytes("F0 00 20 04 33 07 07 68 00 40 F7")), QList<QByteArray>{statusReply(0)});
  EXPECT_EQ(paramText(*sim.peer, 1000), "64");
}

TEST(SimMidiRequests, TheProgramsSwitchesAreTakenAndReadBackOverBothLinks) {
  MidiSim sim(bothLinks());
  ASSERT_TRUE(sim.ready());
  // Switch 9900 starts at 0.
  EXPECT_EQ(paramText(*sim.peer, 9900), "0");
  struct Case {
    const char* command;
    int status;
    int param;
    QByteArray value;  // as read back over MIDI and over the serial link
  };
  // The cases run in order and build on each other: 9903 is set and then cleared, and 9901=2 is
  // rejected with status 1, leaving the 1 set earlier.
  const Case cases[] = {
      {"9900=1", 0, 9900, "1"}, {"9901=1", 0, 9901, "1"}, {"9903=1", 0, 9903, "1"},
      {"9903=0", 0, 9903, "0"}, {"9900=0", 0, 9900, "0"}, {"9901=2", 1, 9901, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(sim.peer->exchange(commandText(c.command)), QList<QByteArray>{statusReply(c.status)});
    // The same value is read back over both links: as 18 text over MIDI, and as the serial answer
    // before its "\r\n>" prompt.
    EXPECT_EQ(paramText(*sim.peer, c.param), c.value);
    EXPECT_EQ(sim.term->command(QByteArray::number(c.param) + "?"), c.value + "\r\n>");
  }
}

TEST(SimMidiRequests, ParamTextIsWhatTheSerialSideAnswers) {
  MidiSim sim(bothLinks({"--owner", "Bühne"}));
  ASSERT_TRUE(sim.ready());
  EXPECT_EQ(sim.peer->exchange(hexBytes("F0 00 20 04 33 17 01 7E F7")), QList<QByteArray>{sysEx(0x18, "5.52 Zarvox.5")});
  // For each number, the 17 text must equal the serial answer with its 3-byte prompt cut off.
  for (const int n : {254, 3, 242, 1000, 1511, 4095, 8529, 9940, 5000, 8702}) {
    SCOPED_TRACE(n);
    const QByteArray serial = sim.term->command(QByteArray::number(n) + "?");
    // This guards chopped(3), which would otherwise cut real text.
    ASSERT_TRUE(serial.endsWith("\r\n>"));
    EXPECT_EQ(paramText(*sim.peer, n), serial.chopped(3));
  }
  // Only 7-bit bytes travel in SysEx: the two bytes of the u do not.
  EXPECT_EQ(sim.term->command("9990?"), "[OWNER: B\xC3\xBChne]\r\n>");
  // Each of the two UTF-8 bytes is 0x80 or above, so each becomes '?' in the MIDI text.
  EXPECT_EQ(paramText(*sim.peer, 9990), "[OWNER: B??hne]");
}

TEST(SimMidiRequests, GroupReadsComeInMessagesOf64Values) {
  MidiSim sim;
  ASSERT_TRUE(sim.ready());
  // 128 values: two messages, each value what 17 reads.
  const QList<QByteArray> pair = sim.peer->exchange(sysEx(0x09, num14(1000) + num14(128)), 2);
  ASSERT_EQ(pair.size(), 2);
  for (int m = 0; m < 2; ++m) {
    SCOPED_TRACE(m);
    const QByteArray& message = pair[m];
    // The 137 bytes are a 6-byte header, a 2-byte start parameter, 64 two-byte values, and the F7.
    ASSERT_EQ(message.size(), 8 + 64 * 2 + 1);
    // The second message starts at parameter 1064, that is 1000 + 64.
    EXPECT_TRUE(message.startsWith(sysEx(0x0A, num14(1000 + 64 * m)).chopped(1)));
    EXPECT_TRUE(message.endsWith(char(0xF7)));
    for (int k = 0; k < 64; ++k)
      ASSERT_EQ(QByteArray::number(read14(message, 8 + 2 * k)), paramText(*sim.peer, 1000 + 64 * m + k)) << k;
  }
  // No third message follows the two.
  EXPECT_EQ(sim.peer->collect(100), QList<QByteArray>{});

  struct Case {
    QByteArray request;
    QList<int> valuesPerMessage;
  };
  // Worked split: 65 values give 64 + 1, and 130 values give 64 + 64 + 2.
  const Case cases[] = {
      {hexBytes("F0 00 20 04 33 09 07 68 00 10 F7"), {16}}, {sysEx(0x09, num14(1000) + num14(1)), {1}},
      {sysEx(0x09, num14(1000) + num14(64)), {64}},         {sysEx(0x09, num14(1000) + num14(65)), {64, 1}},
      {sysEx(0x09, num14(0) + num14(130)), {64, 64, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.toHex(' ').toStdString());
    const QList<QByteArray> replies = sim.peer->exchange(c.request, static_cast<int>(c.valuesPerMessage.size()));
    ASSERT_EQ(replies.size(), c.valuesPerMessage.size());
    // A message holds 9 fixed bytes (header, start parameter and F7) plus 2 per value, so 16
    // values take 41 bytes.
    for (qsizetype m = 0; m < replies.size(); ++m) EXPECT_EQ(replies[m].size(), 9 + 2 * c.valuesPerMessage[m]) << m;
  }
  // Past the table the values read 0, as over the serial link.
  EXPECT_EQ(sim.peer->exchange(commandText("4095=9")), QList<QByteArray>{statusReply(0)});
  EXPECT_EQ(sim.peer->exchange(sysEx(0x09, num14(4095) + num14(3))),
            QList<QByteArray>{sysEx(0x0A, num14(4095) + num14(9) + num14(0) + num14(0))});
}

TEST(SimMidiRequests, FlashAndEepromBlocksAreWhatTheSerialSideSends) {
  struct Case {
    QByteArray request;
    QByteArray serialCommand;
    int tag;  // bytes 6-7 of the reply
    int size;
  };
  const Case cases[] = {
      {sysEx(0x1A, num14(0) + num14(512)), "8702=0", 0, 512},
      {hexBytes("F0 00 20 04 33 1A 06 20 04 00 F7"), "8702=800", 800, 512},
      {sysEx(0x1A, num14(1023) + num14(512)), "8702=1023", 1023, 512},
      {hexBytes("F0 00 20 04 33 1C 00 00 20 00 F7"), "8701=0", 0, 4096},
  };
  MidiSim sim(bothLinks());
  ASSERT_TRUE(sim.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serialCommand.toStdString());
    const QList<QByteArray> replies = sim.peer->exchange(c.request);
    ASSERT_EQ(replies.size(), 1);
    const QByteArray& reply = replies[0];
    // Data travel in 7-byte groups of 8 bytes each. Worked: 512 bytes give (512 + 6) / 7 = 74
    // groups, so the reply is 10 + 592 + 1 = 603 bytes. 4096 bytes give 586 groups, with 6 bytes
    // of zero padding.
    const int groups = (c.size + 6) / 7;
    ASSERT_EQ(reply.size(), 10 + groups * 8 + 1);
    // c.request[5] is the request's command byte. 1A is answered with 1B and 1C with 1D.
    EXPECT_EQ(reply.left(6), sysEx(c.request[5] == 0x1A ? 0x1B : 0x1D).left(6));
    EXPECT_EQ(read14(reply, 6), c.tag);
    EXPECT_EQ(read14(reply, 8), c.size);
    // Unpacking yields groups × 7 bytes. The part past c.size is padding and must be zero.
    const QByteArray data = unpackBlockReply(reply);
    ASSERT_EQ(data.size(), groups * 7);
    // serialBlock reads the same bytes with the case's serial command, so both links must see the
    // same data.
    EXPECT_EQ(data.left(c.size), serialBlock(*sim.term, c.serialCommand, c.size));
    EXPECT_EQ(data.mid(c.size), QByteArray(groups * 7 - c.size, '\0'));
  }

  // Every read numbers 4096-byte blocks: a read of c bytes of block b is the start of block b.
  for (const int b : {1, 8, 799, 800, 1023}) {
    SCOPED_TRACE(b);
    // Reading 4096 bytes of block b, reading 512 bytes of it, and the serial read must all agree
    // on the first 512 bytes.
    const QByteArray whole = unpackBlockReply(sim.peer->exchange(sysEx(0x1A, num14(b) + num14(4096))).value(0)).left(4096);
    ASSERT_EQ(whole.size(), 4096);
    EXPECT_EQ(unpackBlockReply(sim.peer->exchange(sysEx(0x1A, num14(b) + num14(512))).value(0)).left(512), whole.left(512));
    EXPECT_EQ(serialBlock(*sim.term, "8702=" + QByteArray::number(b), 512), whole.left(512));
  }

  // These are rejected with status 1: block 1024 (1023 was accepted above), size 0, size 4097, and
  // a 1C read of block 1.
  for (const QByteArray& bad : {sysEx(0x1A, num14(1024) + num14(512)), sysEx(0x1A, num14(0) + num14(0)),
                                sysEx(0x1A, num14(0) + num14(4097)), sysEx(0x1C, num14(1) + num14(4096))}) {
    SCOPED_TRACE(bad.toHex(' ').toStdString());
    EXPECT_EQ(sim.peer->exchange(bad), QList<QByteArray>{statusReply(1)});
  }
}

TEST(SimMidiRequests, UploadedChunksGatherUntilWriteBlockStoresThem) {
  // The test's packer against the module's known chunk bytes first: it is what checks the module.
  const QByteArray example = hexBytes(
      "F0 00 20 04 33 20 03 01 00 00 00 00 00 00 40"
      "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
      "00 00 00 00 01 42 F7");
  const QByteArray exampleData = char(0x81) + QByteArray(30, '\0') + char(0x80);
  // The test's own packer is checked against the known bytes before it is trusted to check the
  // module.
  ASSERT_EQ(uploadChunk(3, exampleData), example);
  QByteArray counting;
  for (int i = 0; i < 32; ++i) counting.append(char(i));
  EXPECT_EQ(static_cast<unsigned char>(uploadChunk(0, counting).at(44)), 0x70);
  EXPECT_EQ(uploadChunk(0, QByteArray(32, char(0xFF))).mid(7, 38),
            hexBytes("7F7F7F7F7F7F7F 7F  7F7F7F7F7F7F7F 7F  7F7F7F7F7F7F7F 7F  7F7F7F7F7F7F7F 7F  7F7F7F7F 0F  6B"));

  MidiSim sim(bothLinks());
  ASSERT_TRUE(sim.ready());
  // Each byte depends on its position, so a chunk stored in the wrong place or a write cut short
  // shows up.
  QByteArray image(4096, '\0');
  for (int i = 0; i < image.size(); ++i) image[i] = char((i * 7 + i / 256) & 0xFF);
  // 128 chunks of 32 bytes fill the 4096-byte gathering buffer. quietMs 0 skips the wait after
  // each reply.
  for (int chunk = 0; chunk < 128; ++chunk)
    ASSERT_EQ(sim.peer->exchange(uploadChunk(chunk, image.mid(chunk * 32, 32)), 1, 0), QList<QByteArray>{statusReply(0)})
        << chunk;
  // No stray reply follows the 128 chunks.
  EXPECT_EQ(sim.peer->collect(100), QList<QByteArray>{});
  // The known chunk replaces chunk 3; a chunk with a wrong checksum replaces nothing.
  EXPECT_EQ(sim.peer->exchange(example), QList<QByteArray>{statusReply(0)});
  image.replace(3 * 32, 32, exampleData);
  QByteArray spoilt = uploadChunk(4, QByteArray(32, char(0xFF)));
  // Flipping the low bit of byte 44 spoils the chunk. It is rejected with status 1, and the
  // gathered data stay unchanged.
  spoilt[44] = char(spoilt[44] ^ 1);
  EXPECT_EQ(sim.peer->exchange(spoilt), QList<QByteArray>{statusReply(1)});

  // The known write-block bytes 21 (992, 4096): block 992 of 4096 bytes.
  EXPECT_EQ(sim.peer->exchange(hexBytes("F0 00 20 04 33 21 07 60 20 00 F7")), QList<QByteArray>{statusReply(0)});
  // Block 992 now holds the image with chunk 3 replaced, which also shows that the rejected chunk
  // 4 changed nothing.
  EXPECT_EQ(unpackBlockReply(sim.peer->exchange(sysEx(0x1A, num14(992) + num14(4096))).value(0)).left(4096), image);
  EXPECT_EQ(serialBlock(*sim.term, "8702=992", 512), image.left(512));

  // A shorter write stores only its first bytes of the gathered block.
  const QByteArray before = unpackBlockReply(sim.peer->exchange(sysEx(0x1A, num14(993) + num14(4096))).value(0)).left(4096);
  ASSERT_EQ(before.size(), 4096);
  // A write of 512 bytes to block 993 must leave that block's other 3584 bytes as they were.
  EXPECT_EQ(sim.peer->exchange(sysEx(0x21, num14(993) + num14(512))), QList<QByteArray>{statusReply(0)});
  EXPECT_EQ(unpackBlockReply(sim.peer->exchange(sysEx(0x1A, num14(993) + num14(4096))).value(0)).left(4096),
            image.left(512) + before.mid(512));

  // These writes are rejected with status 1: block 1024, size 0, and size 4097.
  for (const QByteArray& bad :
       {sysEx(0x21, num14(1024) + num14(4096)), sysEx(0x21, num14(0) + num14(0)), sysEx(0x21, num14(0) + num14(4097))}) {
    SCOPED_TRACE(bad.toHex(' ').toStdString());
    EXPECT_EQ(sim.peer->exchange(bad), QList<QByteArray>{statusReply(1)});
  }
}

TEST(SimMidiRequests, SerialAndMidiUploadsWriteTheSameFlash) {
  MidiSim sim(bothLinks());
  ASSERT_TRUE(sim.ready());
  const auto midiRead = [&sim](int block) {
    return unpackBlockReply(sim.peer->exchange(sysEx(0x1A, num14(block) + num14(4096))).value(0)).left(4096);
  };
  // Over the cable in, over MIDI out.
  const QByteArray overSerial = uploadImage(600);
  // The block must differ beforehand, so that equality afterwards proves the write took place.
  ASSERT_NE(midiRead(600), overSerial);
  ASSERT_EQ(uploadBlock(*sim.term, overSerial).answer, ">");
  ASSERT_EQ(sim.term->command("WFB=600"), "600\r\n>");
  EXPECT_EQ(midiRead(600), overSerial);

  // Over MIDI into the same block, over the cable out.
  const QByteArray overMidi = uploadImage(601);
  for (int chunk = 0; chunk < 128; ++chunk)
    ASSERT_EQ(sim.peer->exchange(uploadChunk(chunk, overMidi.mid(chunk * 32, 32)), 1, 0), QList<QByteArray>{statusReply(0)})
        << chunk;
  EXPECT_EQ(sim.peer->exchange(sysEx(0x21, num14(600) + num14(4096))), QList<QByteArray>{statusReply(0)});
  // readFlash reads the first 512 bytes of block 600 over the serial link.
  EXPECT_EQ(readFlash(*sim.term, 600), overMidi.left(512));

  // Each link keeps its own receive buffer: the MIDI chunks did not replace the cable's.
  EXPECT_EQ(sim.term->command("WFB=601"), "601\r\n>");
  // WFB=601 writes what the serial buffer still holds, which is the earlier image, even after 128
  // MIDI chunks.
  EXPECT_EQ(midiRead(601), overSerial);
}

TEST(SimMidiRequests, ForeignMalformedAndSplitMessages) {
  struct Case {
    const char* name;
    QList<QByteArray> pieces;
    bool answered;
  };
  // Not answered: messages for another maker or device, malformed messages, a note, and a SysEx
  // cut by a note. A ping split over several sends is put back together and answered.
  const Case cases[] = {
      {"another maker", {hexBytes("F0 00 20 05 33 01 F7")}, false},
      {"another device", {hexBytes("F0 00 20 04 34 01 F7")}, false},
      {"unknown command", {hexBytes("F0 00 20 04 33 05 F7")}, false},
      {"no command", {hexBytes("F0 00 20 04 33 F7")}, false},
      {"ping with data", {hexBytes("F0 00 20 04 33 01 00 F7")}, false},
      {"17 with one byte", {hexBytes("F0 00 20 04 33 17 01 F7")}, false},
      {"07 with three bytes", {hexBytes("F0 00 20 04 33 07 07 68 00 F7")}, false},
      {"20 one byte short", {uploadChunk(0, QByteArray(32, 'a')).remove(20, 1)}, false},
      {"note on", {hexBytes("90 40 7F")}, false},
      {"cut by a note", {hexBytes("F0 00 20 04 33"), hexBytes("90 40 7F"), hexBytes("01 F7")}, false},
      {"ping in two pieces", {hexBytes("F0 00 20 04"), hexBytes("33 01 F7")}, true},
      {"ping in three pieces", {hexBytes("F0"), hexBytes("00 20 04 33"), hexBytes("01 F7")}, true},
  };
  MidiSim sim;
  ASSERT_TRUE(sim.ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An answer lost on the way is asked for again; silence needs no second look.
    QList<QByteArray> replies;
    // Answered cases are sent up to three times, because a lost answer would read as silence.
    // Unanswered cases are sent once, since sending again would not change silence.
    for (int attempt = 0; attempt < (c.answered ? 3 : 1) && replies.isEmpty(); ++attempt) {
      for (const QByteArray& piece : c.pieces) sim.peer->send(piece);
      replies = sim.peer->collect(c.answered ? 300 : 150);
    }
    EXPECT_EQ(replies, c.answered ? QList<QByteArray>{statusReply(0)} : QList<QByteArray>{});
  }
  // Afterwards the module still answers a plain ping, so none of the cases left it waiting for the
  // rest of a message.
  EXPECT_EQ(sim.peer->exchange(sysEx(0x01)), QList<QByteArray>{statusReply(0)});
}

}  // namespace
}  // namespace zarvox::test
