// The tone module (orvanta-tone): the tone player and the audio stack behind it, loaded by
// loadToneOutput at the first tone.
#include "realtime/notify/toneoutput.h"
#include "realtime/notify/toneplayer.h"

extern "C" Q_DECL_EXPORT orv::ToneOutput *orv_make_tone_output()
{
    return new orv::TonePlayer;
}
