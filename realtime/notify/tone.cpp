#include "realtime/notify/tone.h"

#include <QtMultimedia/QAudioFormat>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orv {

namespace {

// The ramp of an exponential automation from `from` at `start` to `to` at `end`, as audio graph
// engines define it: from * (to / from) ^ ((t - start) / (end - start)).
double exponentialRamp(double from, double to, double start, double end, double t)
{
    return from * std::pow(to / from, (t - start) / (end - start));
}

// A triangle of period 1 that starts at 0 rising, like an audio oscillator's "triangle" type:
// 0 → 1 at a quarter, → -1 at three quarters, → 0 at the end.
double triangle(double phase)
{
    if (phase < 0.25)
        return 4.0 * phase;
    if (phase < 0.75)
        return 2.0 - 4.0 * phase;
    return 4.0 * phase - 4.0;
}

template<typename T>
void append(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, qsizetype(sizeof(T)));
}

} // namespace

double toneGainAt(double seconds)
{
    using namespace tone;
    if (seconds <= 0.0 || seconds >= kFadedSeconds)
        return kFloorGain;
    if (seconds < kPeakSeconds)
        return exponentialRamp(kFloorGain, kPeakGain, 0.0, kPeakSeconds, seconds);
    return exponentialRamp(kPeakGain, kFloorGain, kPeakSeconds, kFadedSeconds, seconds);
}

double toneFrequencyAt(double seconds)
{
    return seconds < tone::kSwitchSeconds ? tone::kLowHz : tone::kHighHz;
}

int toneSampleCount(int sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    return int(std::lround(tone::kDurationSeconds * sampleRate));
}

std::vector<float> synthesizeTone(int sampleRate)
{
    const int count = toneSampleCount(sampleRate);
    std::vector<float> samples;
    samples.reserve(std::size_t(count));
    // The phase runs on across the frequency step, so the switch makes no click.
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        samples.push_back(float(toneGainAt(t) * triangle(phase)));
        phase += toneFrequencyAt(t) / sampleRate;
        phase -= std::floor(phase);
    }
    return samples;
}

QByteArray encodeTone(const std::vector<float> &samples, const QAudioFormat &format)
{
    const int channels = format.channelCount();
    QByteArray out;
    if (channels <= 0 || format.sampleFormat() == QAudioFormat::Unknown)
        return out;
    out.reserve(qsizetype(samples.size()) * channels * format.bytesPerSample());
    for (const float sample : samples) {
        const double s = std::clamp(double(sample), -1.0, 1.0);
        for (int c = 0; c < channels; ++c) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8:
                append(out, std::uint8_t(std::lround(128.0 + s * 127.0)));
                break;
            case QAudioFormat::Int16:
                append(out, std::int16_t(std::lround(s * 32767.0)));
                break;
            case QAudioFormat::Int32:
                append(out, std::int32_t(std::lround(s * 2147483647.0)));
                break;
            case QAudioFormat::Float:
                append(out, float(s));
                break;
            case QAudioFormat::Unknown:
            case QAudioFormat::NSampleFormats:
                return {};
            }
        }
    }
    return out;
}

} // namespace orv
