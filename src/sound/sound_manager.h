#pragma once

#include <map>
#include <memory>
#include <string>

#include "sound/sound.h"
#include "sound/sound_player.h"

namespace vantrel {

class CSoundLoaders;

// A set of playing sounds, each a decoder with its player, under keys that
// are never reused (1, 2, 3 ...; 0 means no sound), and a master volume that
// scales every entry's own volume. The engine keeps one for music and one for
// effects and voices.
class CSoundManager {
  public:
    CSoundManager(std::shared_ptr<CSoundLoaders> loaders,
                  std::shared_ptr<ISoundPlayerFactory> players);
    virtual ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Plays the sound `name` (streamed unless `whole`) at `volume` (0-1000)
    // scaled by the master volume. Entries whose players have stopped are
    // forgotten first. Returns the new key, or 0 when the sound does not load
    // or play.
    int play(const std::string& name, bool whole, bool loop, int volume);
    // Stops and forgets the sound (unknown keys are ignored).
    void remove(int key);
    // The player is playing (false for unknown keys).
    bool isPlaying(int key) const;
    // The entry's own volume, -1 for unknown keys.
    int getVolume(int key) const;
    // Stores the entry's volume and gives the player volume * master / 1000.
    void setVolume(int key, int volume);
    int getMasterVolume() const { return m_masterVolume; }
    // Stores the master volume and applies it to every entry.
    void setMasterVolume(int volume);
    void setFinishHandler(int key, ISoundPlayer::FinishHandler handler);
    void clearFinishHandler(int key);
    // Refills and end detection of every player (may call finish handlers).
    void update();
    size_t size() const { return m_entries.size(); }

  private:
    struct CEntry {
        std::shared_ptr<ISound> sound;
        std::shared_ptr<ISoundPlayer> player;
        int volume = 1000;
    };

    int scaled(int volume) const;

    std::shared_ptr<CSoundLoaders> m_loaders;
    std::shared_ptr<ISoundPlayerFactory> m_players;
    int m_nextKey = 1;
    int m_masterVolume = 1000;
    std::map<int, CEntry> m_entries;
};

}  // namespace vantrel
