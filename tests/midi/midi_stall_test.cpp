// A JACK server that stops answering (SIGSTOP) while the layer opens, closes or lists ports.
#include "link/midi/midi_jack_call.h"
#include "tests/midi/midi_fixture.h"

#include <QElapsedTimer>

using namespace zarvox;
using namespace zarvox::test;

namespace {

bool logged(const LogCapture& log, const QString& text) {
  return std::any_of(log.lines.begin(), log.lines.end(), [&](const QString& l) { return l.contains(text); });
}

// A step gives up on the server once, then waits briefly, closes in full: a few time-outs
// bound the whole step.
constexpr qint64 kStepLimitMs = 4 * kJackAnswerMs;

}  // namespace

TEST_F(MidiPortTest, AStalledServerBoundsCloseAndOpenAndTheSameSetsConnectOnceItAnswers) {
  auto& inputs = MidiInputPorts();
  auto& outputs = MidiOutputPorts();
  inputs.Open(in);
  outputs.Open(out);
  ASSERT_TRUE(inputs.IsOpen(in) && outputs.IsOpen(out));

  jack.pause();
  QElapsedTimer step;
  step.start();
  inputs.Close(in);
  outputs.Close(out);
  EXPECT_FALSE(inputs.IsOpen(in) || outputs.IsOpen(out));
  EXPECT_LT(step.elapsed(), kStepLimitMs);
  EXPECT_TRUE(logged(log, QStringLiteral("### ERROR: the JACK server does not answer (port unregistration)")))
      << log.lines.join(u'|').toStdString();

  // A connect while the server still sleeps: given up, not hung.
  step.restart();
  inputs.Open(in);
  outputs.Open(out);
  EXPECT_FALSE(inputs.IsOpen(in) || outputs.IsOpen(out));
  EXPECT_LT(step.elapsed(), kStepLimitMs);
  EXPECT_TRUE(logged(log, QStringLiteral("### ERROR: the JACK server does not answer (")));

  // Woken up, the same sets list, open and carry messages both ways.
  jack.resume();
  inputs.Rescan();
  outputs.Rescan();
  in = inputs.indexOf(QString::fromLatin1(MidiPeer::kSource));
  out = outputs.indexOf(QString::fromLatin1(MidiPeer::kSink));
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  inputs.Open(in);
  outputs.Open(out);
  ASSERT_TRUE(inputs.IsOpen(in) && outputs.IsOpen(out)) << log.lines.join(u'|').toStdString();
  peer->send(QByteArray::fromHex("90407F"));
  ASSERT_TRUE(pumpUntil([&] { return capture.size() >= 1; }));
  EXPECT_EQ(capture.calls().back().bytes.toHex(), "90407f");
  outputs.Send(out, 0x80, 0x40, 0x00);
  EXPECT_EQ(outputs.MidiResult(), kMidiOk);
  ASSERT_TRUE(pumpUntil([&] { return !peer->received().empty(); }));
  EXPECT_EQ(peer->received().back().toHex(), "804000");
}
