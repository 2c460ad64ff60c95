#include "realtime/notify/toneplayer.h"

#include "realtime/notify/tone.h"

#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioFormat>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QMediaDevices>

#include <algorithm>

namespace orv {

namespace {

constexpr int kFallbackRate = 48000;
// How long after the output went idle it may take to report the whole tone as played before it is
// stopped anyway (a stalled server must not keep the output open forever). Counted from idle, not
// from the start: a server can take seconds to open the stream, above all for the first tone.
constexpr qint64 kDrainGraceMs = 2000;

} // namespace

TonePlayer::TonePlayer(QObject *parent)
    : QObject(parent)
{
    m_drainTimer.setSingleShot(true);
    connect(&m_drainTimer, &QTimer::timeout, this, &TonePlayer::stopWhenDrained);
}

TonePlayer::~TonePlayer()
{
    m_playing = false;
    if (m_sink)
        m_sink->stop();
}

qint64 TonePlayer::toneUSecs()
{
    return qint64(tone::kDurationSeconds * 1'000'000.0);
}

bool TonePlayer::ensureOutput()
{
    if (m_sink)
        return true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    const QAudioFormat preferred = device.preferredFormat();
    QAudioFormat format;
    format.setSampleRate(preferred.sampleRate() > 0 ? preferred.sampleRate() : kFallbackRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format = preferred;
    m_pcm = encodeTone(synthesizeTone(format.sampleRate()), format);
    if (m_pcm.isEmpty())
        return false;
    m_source.setData(m_pcm);
    m_sink = std::make_unique<QAudioSink>(device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &TonePlayer::onStateChanged);
    return true;
}

void TonePlayer::play()
{
    if (!ensureOutput())
        return;
    if (m_playing) {
        // Restart: the interrupted tone ends without finished().
        m_playing = false;
        m_drainTimer.stop();
        m_sink->stop();
    }
    m_source.close();
    m_source.open(QIODevice::ReadOnly);
    m_playing = true;
    m_sink->start(&m_source);
    // An output that cannot open stops at once, sometimes without a state change.
    if (m_sink->state() == QAudio::StoppedState && m_playing)
        end();
}

void TonePlayer::onStateChanged(QAudio::State state)
{
    if (!m_playing)
        return;
    if (state == QAudio::IdleState) {
        if (!m_drainTimer.isActive())
            m_sinceIdle.start();
        stopWhenDrained();
    } else if (state == QAudio::StoppedState)
        end();
}

void TonePlayer::stopWhenDrained()
{
    if (!m_playing)
        return;
    // Idle only means every byte went to the server; stopping then cuts the last part of the
    // tone, so wait until the output reports the whole tone as played.
    const qint64 played = m_sink->processedUSecs();
    const qint64 remainingUs = toneUSecs() - played;
    if (remainingUs > 0 && m_sinceIdle.elapsed() < kDrainGraceMs) {
        m_drainTimer.start(int(std::max<qint64>(remainingUs / 1000, 1)) + 5);
        return;
    }
    m_lastPlayedUs = played;
    m_playing = false;
    m_sink->stop();
    Q_EMIT finished();
}

void TonePlayer::end()
{
    m_lastPlayedUs = m_sink->processedUSecs();
    m_playing = false;
    m_drainTimer.stop();
    m_sink->stop();
    Q_EMIT finished();
}

} // namespace orv
