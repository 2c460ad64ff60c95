#include "realtime/notify/tone.h"
#include "realtime/notify/toneoutput.h"
#include "realtime/notify/toneplayer.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QMediaDevices>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kPeak = 0.18;
constexpr double kFloor = 0.0001;
// Set in the child process that runs a test without any audio server.
constexpr auto kChildVariable = "ORV_TONE_TEST_CHILD";

// Frequency of `samples` between `from` and `to` seconds, from the first and last rising zero
// crossing in that window (interpolated between samples, the wave is straight near zero).
double frequencyBetween(const std::vector<float> &samples, int rate, double from, double to)
{
    const auto first = std::size_t(from * rate);
    const auto last = std::min(samples.size() - 1, std::size_t(to * rate));
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (samples[i] < 0.0f && samples[i + 1] >= 0.0f) {
            const double t = (double(i) + samples[i] / (samples[i] - samples[i + 1])) / rate;
            if (crossings == 0)
                firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) / (lastCrossing - firstCrossing);
}

} // namespace

class ToneTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void envelope_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("frequency");
        const double midway = std::sqrt(kFloor * kPeak); // halfway along an exponential ramp
        QTest::newRow("start") << 0.0 << kFloor << 551.0;
        QTest::newRow("half the attack") << 0.01 << midway << 551.0;
        QTest::newRow("peak") << 0.02 << kPeak << 551.0;
        QTest::newRow("just before the switch")
            << 0.1499 << kPeak * std::pow(kFloor / kPeak, 0.1299 / 0.3) << 551.0;
        QTest::newRow("switch") << 0.15 << kPeak * std::pow(kFloor / kPeak, 0.13 / 0.3) << 735.0;
        QTest::newRow("half the decay") << 0.17 << midway << 735.0;
        QTest::newRow("faded") << 0.32 << kFloor << 735.0;
        QTest::newRow("held") << 0.335 << kFloor << 735.0;
    }
    void envelope()
    {
        QFETCH(double, seconds);
        QFETCH(double, gain);
        QFETCH(double, frequency);
        QVERIFY2(std::abs(orv::toneGainAt(seconds) - gain) <= gain * 1e-9,
                 QByteArray::number(orv::toneGainAt(seconds)).constData());
        QCOMPARE(orv::toneFrequencyAt(seconds), frequency);
    }

    void synthesis_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("length");
        QTest::newRow("22.05 kHz") << 22050 << 7497;
        QTest::newRow("44.1 kHz") << 44100 << 14994;
        QTest::newRow("48 kHz") << 48000 << 16320;
        QTest::newRow("96 kHz") << 96000 << 32640;
    }
    void synthesis()
    {
        QFETCH(int, rate);
        QFETCH(int, length);
        const std::vector<float> samples = orv::synthesizeTone(rate);
        QCOMPARE(int(samples.size()), length);
        QCOMPARE(orv::toneSampleCount(rate), length);

        // Loudest near the end of the attack, never above the peak gain.
        const auto loudest = std::max_element(samples.begin(), samples.end(), [](float a, float b) {
            return std::abs(a) < std::abs(b);
        });
        const double loudestAt = double(loudest - samples.begin()) / rate;
        QVERIFY2(std::abs(*loudest) <= kPeak + 1e-6 && std::abs(*loudest) > 0.16,
                 QByteArray::number(*loudest).constData());
        QVERIFY2(loudestAt >= 0.018 && loudestAt <= 0.025,
                 QByteArray::number(loudestAt).constData());

        // Two notes with a step between them: a glide would pull the second one down.
        QVERIFY(std::abs(frequencyBetween(samples, rate, 0.0, 0.1495) - 551.0) < 0.5);
        QVERIFY(std::abs(frequencyBetween(samples, rate, 0.1505, 0.34) - 735.0) < 0.5);

        // The wave under the envelope never jumps, in particular not at the switch: the phase runs
        // on. A triangle at 735 Hz moves at most 4 * 735 / rate per sample.
        const double maxStep = 4.0 * 735.0 / rate + 1e-4;
        for (int i = 0; i + 1 < length; ++i) {
            const double a = samples[std::size_t(i)] / orv::toneGainAt(double(i) / rate);
            const double b = samples[std::size_t(i) + 1] / orv::toneGainAt(double(i + 1) / rate);
            if (std::abs(b - a) > maxStep)
                QFAIL(qPrintable(u"jump of %1 at sample %2"_s.arg(b - a).arg(i)));
        }
        // Starts from silence, on a rising slope.
        QCOMPARE(samples.front(), 0.0f);
        QVERIFY(samples[1] > 0.0f);
    }

    void encoding_data()
    {
        QTest::addColumn<int>("sampleFormat");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bytesPerSample");
        QTest::addColumn<double>("tolerance"); // one step of the format
        QTest::newRow("int16 mono") << int(QAudioFormat::Int16) << 1 << 2 << 1.0 / 32767;
        QTest::newRow("int16 stereo") << int(QAudioFormat::Int16) << 2 << 2 << 1.0 / 32767;
        QTest::newRow("float stereo") << int(QAudioFormat::Float) << 2 << 4 << 0.0;
        QTest::newRow("int32 mono") << int(QAudioFormat::Int32) << 1 << 4 << 1e-7;
        // Zero is 128 in unsigned 8-bit audio; Qt reads these samples one step off that.
        QTest::newRow("uint8 mono") << int(QAudioFormat::UInt8) << 1 << 1 << 2.0 / 127;
    }
    void encoding()
    {
        QFETCH(int, sampleFormat);
        QFETCH(int, channels);
        QFETCH(int, bytesPerSample);
        QFETCH(double, tolerance);
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::SampleFormat(sampleFormat));
        const std::vector<float> samples = {0.0f, 0.18f, -0.18f, 1.0f};
        const QByteArray pcm = orv::encodeTone(samples, format);
        QCOMPARE(pcm.size(), qsizetype(samples.size()) * channels * bytesPerSample);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            for (int c = 0; c < channels; ++c) {
                const char *at = pcm.constData() + (qsizetype(i) * channels + c) * bytesPerSample;
                const float value = format.normalizedSampleValue(at);
                QVERIFY2(std::abs(value - samples[i]) <= tolerance,
                         qPrintable(u"%1 read back as %2"_s.arg(samples[i]).arg(value)));
            }
        }
    }

    void noFormatNoBytes()
    {
        QVERIFY(orv::encodeTone(orv::synthesizeTone(48000), QAudioFormat()).isEmpty());
        QVERIFY(orv::synthesizeTone(0).empty());
    }

    // Through the default output (the test runner provides a null sink). Each tone is played to
    // its end, not cut when the last bytes are handed to the server, and the output is reused.
    void playsThroughOneOutput()
    {
        if (QMediaDevices::defaultAudioOutput().isNull()) {
            if (qEnvironmentVariableIsSet("ORV_REQUIRE_KEYRING"))
                QFAIL("no audio output in the test session");
            QSKIP("no audio output");
        }
        orv::TonePlayer player;
        QSignalSpy finished(&player, &orv::TonePlayer::finished);
        QAudioSink *output = nullptr;
        for (int round = 1; round <= 2; ++round) {
            QElapsedTimer clock;
            clock.start();
            player.play();
            QVERIFY(player.isPlaying());
            QVERIFY(finished.wait(10'000));
            QCOMPARE(finished.size(), 1);
            finished.clear();
            QVERIFY(clock.elapsed() >= 330);
            QVERIFY(!player.isPlaying());
            QVERIFY(player.output() != nullptr);
            if (round == 1)
                output = player.output();
            QCOMPARE(player.output(), output);
            QCOMPARE(player.output()->error(), QAudio::NoError);
            QCOMPARE(player.output()->state(), QAudio::StoppedState);
            QVERIFY2(player.lastPlayedUSecs() >= orv::TonePlayer::toneUSecs(),
                     QByteArray::number(player.lastPlayedUSecs()).constData());
        }
    }

    void secondToneRestartsTheFirst()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QSKIP("no audio output");
        orv::TonePlayer player;
        QSignalSpy finished(&player, &orv::TonePlayer::finished);
        player.play();
        QAudioSink *output = player.output();
        player.play();
        QCOMPARE(player.output(), output);
        QVERIFY(finished.wait(10'000));
        QCOMPARE(player.output()->error(), QAudio::NoError);
        QVERIFY(player.lastPlayedUSecs() >= orv::TonePlayer::toneUSecs());
    }

    // The program reaches the player through the tone module beside it; a folder without the
    // module (or with a broken one) gives no output, and the program stays silent.
    void moduleBesideTheProgramGivesThePlayer_data()
    {
        QTest::addColumn<QString>("content"); // "module", "none" or "broken"
        QTest::newRow("module") << u"module"_s;
        QTest::newRow("no module") << u"none"_s;
        QTest::newRow("broken module") << u"broken"_s;
    }
    void moduleBesideTheProgramGivesThePlayer()
    {
        QFETCH(QString, content);
        QTemporaryDir empty;
        QString folder = empty.path();
        if (content == u"module"_s) {
            folder = qEnvironmentVariable("ORV_TEST_BIN_DIR");
        } else if (content == u"broken"_s) {
            QFile file(
                empty.filePath(u"lib"_s + QString::fromLatin1(orv::kToneModuleName) + u".so"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a library");
        }
        const std::unique_ptr<orv::ToneOutput> output = orv::loadToneOutput(folder);
        QCOMPARE(output != nullptr, content == u"module"_s);
    }

    // With no audio server at all, a tone is nothing: no output, no crash. Runs in a child process
    // because the audio backend connects to its server once per process.
    void silentWithoutAudioServer()
    {
        if (qEnvironmentVariableIsSet(kChildVariable)) {
            orv::TonePlayer player;
            QSignalSpy finished(&player, &orv::TonePlayer::finished);
            player.play();
            player.play();
            QVERIFY(!player.isPlaying());
            QVERIFY(player.output() == nullptr);
            QCOMPARE(finished.size(), 0);
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), u"1"_s);
        env.insert(u"PULSE_SERVER"_s, u"unix:/nonexistent/orv-no-audio"_s);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"silentWithoutAudioServer"_s});
        QVERIFY(child.waitForFinished(60'000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardOutput().constData());
    }
};

QTEST_GUILESS_MAIN(ToneTest)
#include "tst_tone.moc"
