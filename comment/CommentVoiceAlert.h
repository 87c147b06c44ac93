#pragma once

// Tells the user that a voice cannot be recorded or played here (no microphone or no speaker: the
// sound server is not running). One alert of a title at a time: a chain of voices, or a press
// repeated, says it once.
void showVoiceUnavailableAlert(const char* title, const char* message);
