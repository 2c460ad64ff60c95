#pragma once

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtMultimedia/QAudio>

#include "realtime/notify/toneoutput.h"

#include <memory>

class QAudioSink;

namespace orv {

// Plays the notification tone (tone.h) on the system's default audio output.
//
// One output serves the whole run: it is opened at the first tone that finds an output device and
// reused for every later tone (a tone requested while no device exists leaves nothing behind, so a
// later tone tries again). A tone requested while another is still sounding restarts it.
// Every failure is silent: no device, an output that refuses to open or breaks while playing —
// play() returns and nothing is heard. Lives on the UI thread. Built into the tone module
// (toneoutput.h), not into the program.
class TonePlayer final : public QObject, public ToneOutput {
    Q_OBJECT
public:
    explicit TonePlayer(QObject *parent = nullptr);
    ~TonePlayer() override;

    // Starts one tone; returns at once.
    void play() override;

    // True from a tone's start until finished().
    [[nodiscard]] bool isPlaying() const { return m_playing; }

    // The output all tones go through; null until a tone found a device. Owned by the player.
    [[nodiscard]] QAudioSink *output() const { return m_sink.get(); }

    // How much of the last finished tone the output reported as played, in microseconds.
    [[nodiscard]] qint64 lastPlayedUSecs() const { return m_lastPlayedUs; }

    // Length of one tone in microseconds.
    [[nodiscard]] static qint64 toneUSecs();

Q_SIGNALS:
    // A started tone has ended: played to its end and the output released, or dropped because the
    // output failed. Not emitted for a tone cut short by the next one.
    void finished();

private:
    [[nodiscard]] bool ensureOutput();
    void onStateChanged(QAudio::State state);
    void stopWhenDrained();
    void end();

    std::unique_ptr<QAudioSink> m_sink;
    QByteArray m_pcm;
    QBuffer m_source;
    QTimer m_drainTimer;
    QElapsedTimer m_sinceIdle;
    qint64 m_lastPlayedUs = 0;
    bool m_playing = false;
};

} // namespace orv
