#pragma once

#include <mutex>
#include <string>

namespace qx {

// The stand-in for the platform's shared audio session. The category decides where playback goes:
// play-and-record sends it to the earpiece, every other category to the speaker. Nothing is played
// here; the session keeps what the application set so that tests and the players can read it.
class AudioSession {
public:
    enum class Category {
        Ambient,
        SoloAmbient,
        Playback,
        Record,
        PlayAndRecord,
    };
    enum class OutputRoute {
        Speaker,
        Receiver,
    };

    static AudioSession& sharedInstance();

    Category category() const;
    // Always succeeds here; the error parameter keeps the platform's shape for callers that ignore it.
    bool setCategory(Category, std::string* error = nullptr);
    bool isActive() const;
    bool setActive(bool, std::string* error = nullptr);
    // How often the session was activated since the last reset.
    int activationCount() const;
    OutputRoute currentOutputRoute() const;

    // Solo ambient and inactive, as in a new process.
    void reset();

private:
    AudioSession() = default;

    mutable std::mutex m_mutex;
    Category m_category { Category::SoloAmbient };
    bool m_active { false };
    int m_activations { 0 };
};

} // namespace qx
