// The sounds that screens play from the game sound catalogue: with no emitter, at pitch 1.0,
// the listener committed after each.
#pragma once

class Voice;

// Plays the entry once.
void PlayScreenSound(int index, float volume = 1.0f);
// Starts the entry and hands its voice to the caller (null when nothing started).
Voice* StartScreenSound(int index);
// Starts the entry looping; the caller keeps the voice.
Voice* StartLoopingScreenSound(int index);
// Stops *voice when there is one, then starts the entry into it (a screen's click voice).
void RestartScreenVoice(Voice** voice, int index);
