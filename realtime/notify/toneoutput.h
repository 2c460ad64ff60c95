#pragma once

#include <QtCore/QString>

#include <memory>

namespace orv {

// Where the notification tone goes. The player (toneplayer.h) lives in a module of its own,
// loaded at the first tone: the audio stack it needs is a dozen libraries that a start-up, and
// most runs, never use.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    // Starts one tone; returns at once. Every failure is silent.
    virtual void play() = 0;
};

// The tone module's file name without prefix or suffix (the loader adds them per platform).
inline constexpr char kToneModuleName[] = "orvanta-tone";
// The module's entry: makes a player on the calling (UI) thread.
inline constexpr char kToneModuleEntry[] = "orv_make_tone_output";

// Loads the tone module from `folder` (the program's own folder) and makes its player; nothing
// when the module is missing or broken, and the program then stays silent.
[[nodiscard]] std::unique_ptr<ToneOutput> loadToneOutput(const QString &folder);

} // namespace orv
