#pragma once

#include <QtCore/QByteArray>

#include <vector>

class QAudioFormat;

namespace orv {

// The two-note "something happened" tone, computed sample by sample so that every machine plays
// the same sound whatever its audio stack. The shape:
//   - a triangle wave at 551 Hz, stepping (phase-continuous, no glide) to 735 Hz at 0.15 s;
//   - a gain starting at 0.0001, rising exponentially to 0.18 at 0.02 s, falling exponentially to
//     0.0001 at 0.32 s and holding there;
//   - silence from 0.34 s on (the tone is that long).
// Every function here is pure and thread-agnostic.
namespace tone {
inline constexpr double kLowHz = 551.0;
inline constexpr double kHighHz = 735.0;
inline constexpr double kSwitchSeconds = 0.15;
inline constexpr double kFloorGain = 0.0001;
inline constexpr double kPeakGain = 0.18;
inline constexpr double kPeakSeconds = 0.02;
inline constexpr double kFadedSeconds = 0.32;
inline constexpr double kDurationSeconds = 0.34;
} // namespace tone

// The gain of the tone at `seconds` after its start (the floor before the start and after 0.32 s).
[[nodiscard]] double toneGainAt(double seconds);

// The oscillator frequency at `seconds` after the start.
[[nodiscard]] double toneFrequencyAt(double seconds);

// Number of samples of one tone at `sampleRate` (0.34 s, rounded to the nearest sample).
[[nodiscard]] int toneSampleCount(int sampleRate);

// The mono tone at `sampleRate` as samples in [-1, 1]; empty for a rate that is not positive.
// Sample i is the value at time i / sampleRate.
[[nodiscard]] std::vector<float> synthesizeTone(int sampleRate);

// `samples` encoded for an output in `format`: every channel gets the same sample. Empty when the
// format's sample type is unknown or it has no channels.
[[nodiscard]] QByteArray encodeTone(const std::vector<float> &samples, const QAudioFormat &format);

} // namespace orv
