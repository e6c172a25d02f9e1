/*
 * Owns the playing sounds by key; each entry holds the decoder, the player reading it and the
 * entry's own volume. play() loads the sound by name, creates a player from the factory, opens and
 * starts it, and only then hands out a key. Volumes reach the players scaled by the master volume.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/sound_loaders.h"

namespace vantrel {

CSoundManager::CSoundManager(std::shared_ptr<CSoundLoaders> loaders,
                             std::shared_ptr<ISoundPlayerFactory> players)
    : m_loaders(std::move(loaders)), m_players(std::move(players)) {}

CSoundManager::~CSoundManager() {
    // Players go before the decoders they read.
    for (auto& [key, entry] : m_entries) entry.player.reset();
}

// An entry volume of 500 under a master volume of 800 gives the player 400.
int CSoundManager::scaled(int volume) const {
    return int(int64_t(volume) * m_masterVolume / 1000);
}

int CSoundManager::play(const std::string& name, bool whole, bool loop, int volume) {
    // Pruning here keeps stopped sounds from piling up; their keys become unknown.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.player->getState() == 0)
            it = m_entries.erase(it);
        else
            ++it;
    }
    if (!m_loaders || !m_players) return 0;
    std::unique_ptr<ISound> loaded;
    if (m_loaders->loadByName(loaded, name) || !loaded) return 0;
    CEntry entry;
    entry.sound = std::move(loaded);
    entry.player = m_players->create();
    entry.volume = std::clamp(volume, 0, 1000);
    if (!entry.player || entry.player->open(entry.sound, whole)) return 0;
    entry.player->setVolume(scaled(entry.volume));
    if (entry.player->play(loop)) return 0;
    // Keys are taken only on success, so failed plays leave no gap in the sequence.
    const int key = m_nextKey++;
    m_entries.emplace(key, std::move(entry));
    return key;
}

void CSoundManager::remove(int key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    // Out of the map first: stopping must not find the entry again.
    CEntry entry = std::move(it->second);
    m_entries.erase(it);
    // With the handler cleared, stopping or closing cannot call it for a sound that is already
    // forgotten.
    entry.player->clearFinishHandler();
    entry.player->stop();
    entry.player->close();
}

bool CSoundManager::isPlaying(int key) const {
    auto it = m_entries.find(key);
    return it != m_entries.end() && it->second.player->getState() != 0;
}

int CSoundManager::getVolume(int key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? -1 : it->second.volume;
}

void CSoundManager::setVolume(int key, int volume) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    it->second.volume = std::clamp(volume, 0, 1000);
    it->second.player->setVolume(scaled(it->second.volume));
}

void CSoundManager::setMasterVolume(int volume) {
    m_masterVolume = std::clamp(volume, 0, 1000);
    // Each entry keeps its own volume, so raising the master again restores the earlier level.
    for (auto& [key, entry] : m_entries) entry.player->setVolume(scaled(entry.volume));
}

void CSoundManager::setFinishHandler(int key, ISoundPlayer::FinishHandler handler) {
    if (auto it = m_entries.find(key); it != m_entries.end())
        it->second.player->setFinishHandler(std::move(handler));
}

void CSoundManager::clearFinishHandler(int key) {
    if (auto it = m_entries.find(key); it != m_entries.end())
        it->second.player->clearFinishHandler();
}

void CSoundManager::update() {
    // A finish handler may start or remove sounds: walk a copy of the players.
    std::vector<std::shared_ptr<ISoundPlayer>> players;
    players.reserve(m_entries.size());
    for (auto& [key, entry] : m_entries) players.push_back(entry.player);
    // The copied shared pointers keep each player alive while its update runs, even if a handler
    // removes its entry.
    for (auto& player : players) player->update();
}

}  // namespace vantrel
