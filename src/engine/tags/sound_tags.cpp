// Music, sound effects and voices: the two sound managers, the music slot,
// the effect channels, volume fades on the tween list and the per-frame
// volume sync with s.bgmvol, s.sevol and s.segain.<id>.
#include "debug/log.h"
#include "engine/vantrel.h"
#include "file/file_factory.h"
#include "graphics/tween/easing.h"
#include "graphics/tween/tween.h"
#include "graphics/tween/tween_registry.h"
#include "sound/sdl/audio_device.h"
#include "sound/sdl/sdl_sound.h"
#include "sound/sound_loaders.h"
#include "sound/sound_manager.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

namespace vantrel {

namespace {
const char* const kSoundFileError =
    "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
const char* const kEffectGainPrefix = "s.segain.";

bool loopOnUnlessZero(const CScriptBlock& block) {
    return !block.has("loop") || block.get("loop") != "0";
}
bool loopOnWhenGiven(const CScriptBlock& block) {
    return block.has("loop") && block.get("loop") != "0";
}
}  // namespace

void CVantrel::setAudioDevice(std::shared_ptr<IAudioDevice> device) {
    m_defaultAudioDevice = false;
    m_audioDevice = std::move(device);
    resetSound();
}

void CVantrel::resetSound() {
    stopMusicTweens();
    for (const auto& [channel, tween] : m_effectFades) StopTween(tween);
    m_effectFades.clear();
    m_effectChannels.clear();
    m_musicKey = m_musicPreviousKey = 0;
    // The old players go before the device they play on may be replaced.
    m_effects.reset();
    m_music.reset();
    if (!m_audioDevice) {
        // Until the window chooses an output, sounds still run their time
        // (and end) on the engine's clock without being heard.
        m_defaultAudioDevice = true;
        m_audioDevice = std::make_shared<CSilentAudioDevice>(44100, [self = std::weak_ptr(m_self)] {
            auto engine = self.lock();
            return engine ? (*engine)->systemTime() : 0u;
        });
    }
    if (!m_soundLoaders) {
        auto files = std::make_shared<CVantrelPackFileFactory>();
        m_soundLoaders = std::make_shared<CSoundLoaders>(files);
        m_soundLoaders->registerLoader(std::make_unique<CVorbisLoader>(files));
        m_soundLoaders->registerLoader(std::make_unique<CWaveLoader>(files));
    }
    m_soundPlayers = std::make_shared<CSdlSoundFactory>(m_audioDevice);
    m_music = std::make_unique<CSoundManager>(m_soundLoaders, m_soundPlayers);
    m_effects = std::make_unique<CSoundManager>(m_soundLoaders, m_soundPlayers);
}

void CVantrel::updateSound() {
    // The device mixes up to now even while nothing plays, so a written
    // output keeps step with the clock.
    if (m_audioDevice) m_audioDevice->pump();
    if (m_music) m_music->update();
    if (m_effects) m_effects->update();
}

void CVantrel::syncSoundVolumes() {
    if (!m_music || !m_effects) return;
    const int musicVolume = m_variables.getNumber("s.bgmvol");
    if (m_music->getMasterVolume() != musicVolume) m_music->setMasterVolume(musicVolume);
    const int effectVolume = m_variables.getNumber("s.sevol");
    if (m_effects->getMasterVolume() != effectVolume) m_effects->setMasterVolume(effectVolume);
    std::vector<std::string> ended;
    for (const auto& [channel, key] : m_effectChannels) {
        if (auto fade = m_effectFades.find(channel);
            fade != m_effectFades.end() && IsTweenRunning(fade->second))
            continue;
        if (!m_effects->isPlaying(key)) {
            ended.push_back(channel);
            continue;
        }
        if (CVariant* gain = m_variables.findVariable(kEffectGainPrefix + channel)) {
            const int value = gain->getNumber();
            if (value != m_effects->getVolume(key)) m_effects->setVolume(key, value);
        }
    }
    for (const std::string& channel : ended) {
        m_effectChannels.erase(channel);
        m_effectFades.erase(channel);
    }
}

int CVantrel::startVolumeTween(bool effect, int key, int from, int to, int time, int easing,
                               bool removeAtEnd) {
    std::weak_ptr<CVantrel*> self = m_self;
    auto manager = [self, effect]() -> CSoundManager* {
        auto engine = self.lock();
        if (!engine) return nullptr;
        return effect ? (*engine)->m_effects.get() : (*engine)->m_music.get();
    };
    auto tween = std::make_unique<TTween<int>>(
        [manager, key](int volume) {
            if (CSoundManager* m = manager()) m->setVolume(key, volume);
        },
        from, to, time, easing);
    if (removeAtEnd) {
        tween->SetCompletion([manager, key] {
            if (CSoundManager* m = manager()) m->remove(key);
        });
    }
    return RegisterTween(std::move(tween));
}

void CVantrel::stopMusicTweens() {
    StopTween(m_musicFade);
    StopTween(m_musicCrossFade);
    m_musicFade = m_musicCrossFade = 0;
}

void CVantrel::clearEffectChannel(const std::string& channel) {
    if (auto fade = m_effectFades.find(channel); fade != m_effectFades.end()) {
        StopTween(fade->second);
        m_effectFades.erase(fade);
    }
    if (auto it = m_effectChannels.find(channel); it != m_effectChannels.end()) {
        if (m_effects) m_effects->remove(it->second);
        m_effectChannels.erase(it);
    }
}

void CVantrel::soundFileError(const CScriptBlock& block) const {
    log(1, kSoundFileError, logText(m_caret.file).c_str(), block.line(),
        logText(block.name()).c_str(), logText(block.get("file")).c_str());
}

// splay and sfadein: new music in place of the current (and a cross-fading
// previous) one, faded in from silence over `time` ms.
void CVantrel::tagSPlay(CScriptBlock& block, bool replay) {
    const bool loop = loopOnUnlessZero(block);
    const int time = block.getInt("time");
    const int gain = block.has("gain") ? block.getInt("gain") : 1000;
    stopMusicTweens();
    m_music->remove(m_musicKey);
    m_music->remove(m_musicPreviousKey);
    m_musicPreviousKey = 0;
    m_musicKey = m_music->play(std::string(block.get("file")), false, loop, time >= 1 ? 1 : gain);
    if (m_musicKey == 0) {
        soundFileError(block);
        // Nothing plays now, so a loaded game must not start old music.
        if (!replay) m_saveData.clearMusicFlag();
        return;
    }
    if (time >= 1)
        m_musicFade = startVolumeTween(false, m_musicKey, 1, gain, time, kEaseInSine, false);
    if (replay) return;
    if (loop)
        m_saveData.setMusicBlock(block);
    else
        m_saveData.clearMusicFlag();
}

// sfadeout and sstop: the current music ends now or after fading to silence.
void CVantrel::tagSFadeOut(CScriptBlock& block, bool replay) {
    const int time = block.getInt("time");
    StopTween(m_musicFade);
    m_musicFade = 0;
    if (time < 1) {
        m_music->remove(m_musicKey);
        m_musicKey = 0;
    } else if (m_musicKey != 0) {
        m_musicFade = startVolumeTween(false, m_musicKey, m_music->getVolume(m_musicKey), 1, time,
                                       kEaseInSine, true);
    }
    if (!replay) m_saveData.clearMusicFlag();
}

// sxfade: the current music fades out while the new one fades in.
void CVantrel::tagSXFade(CScriptBlock& block, bool replay) {
    const bool loop = loopOnUnlessZero(block);
    const int time = block.getInt("time");
    const int gain = block.has("gain") ? block.getInt("gain") : 1000;
    m_music->remove(m_musicPreviousKey);
    stopMusicTweens();
    m_musicPreviousKey = m_musicKey;
    m_musicKey = m_music->play(std::string(block.get("file")), false, loop, time >= 1 ? 1 : gain);
    if (time < 1) {
        m_music->remove(m_musicPreviousKey);
        m_musicPreviousKey = 0;
    } else {
        if (m_musicPreviousKey != 0)
            m_musicCrossFade =
                startVolumeTween(false, m_musicPreviousKey, m_music->getVolume(m_musicPreviousKey),
                                 1, time, kEaseOutSine, true);
        if (m_musicKey != 0)
            m_musicFade = startVolumeTween(false, m_musicKey, 1, gain, time, kEaseOutSine, false);
    }
    if (m_musicKey == 0) {
        soundFileError(block);
        if (!replay) m_saveData.clearMusicFlag();
        return;
    }
    if (replay) return;
    // The old music fades away: a loaded game starts the new one or none.
    if (loop)
        m_saveData.setMusicBlock(block);
    else
        m_saveData.clearMusicFlag();
}

// sfade: the current music's volume goes to `gain`.
void CVantrel::tagSFade(CScriptBlock& block, bool replay) {
    const int time = block.getInt("time");
    const int gain = block.getInt("gain");
    StopTween(m_musicFade);
    m_musicFade = 0;
    if (time < 1)
        m_music->setVolume(m_musicKey, gain);
    else if (m_musicKey != 0)
        m_musicFade = startVolumeTween(false, m_musicKey, m_music->getVolume(m_musicKey), gain,
                                       time, kEaseInSine, false);
    if (!replay) m_saveData.setMusicBlockParameter("gain", std::to_string(gain));
}

// seplay, sefadein and voice: a sound on an effect channel, in place of the
// channel's previous one.
void CVantrel::tagSePlay(CScriptBlock& block, bool replay) {
    if (block.name() == "voice" && !replay) recordPageBlock(block);
    const std::string channel(block.get("id"));
    const bool loop = loopOnWhenGiven(block);
    const int time = block.getInt("time");
    clearEffectChannel(channel);
    // Whatever looped on the channel has stopped; a loaded game must not
    // bring it back.
    if (!replay) m_saveData.eraseSoundBlock(channel);
    if (block.getInt("skippable") != 0 && isSkipping()) return;
    int gain = 1000;
    if (CVariant* value = m_variables.findVariable(kEffectGainPrefix + channel))
        gain = value->getNumber();
    const int key =
        m_effects->play(std::string(block.get("file")), true, loop, time >= 1 ? 1 : gain);
    if (key == 0) {
        soundFileError(block);
        return;
    }
    m_effectChannels[channel] = key;
    if (time >= 1)
        m_effectFades[channel] = startVolumeTween(true, key, 1, gain, time, kEaseInSine, false);
    if (loop && !replay) m_saveData.setSoundBlock(channel, block);
}

// sefadeout and sestop: the channel's sound ends now or after fading out.
void CVantrel::tagSeFadeOut(CScriptBlock& block, bool replay) {
    const std::string channel(block.get("id"));
    const int time = block.getInt("time");
    if (!replay) m_saveData.eraseSoundBlock(channel);
    if (time < 1) {
        clearEffectChannel(channel);
        return;
    }
    auto it = m_effectChannels.find(channel);
    if (it == m_effectChannels.end()) return;
    if (auto fade = m_effectFades.find(channel); fade != m_effectFades.end())
        StopTween(fade->second);
    m_effectFades[channel] = startVolumeTween(true, it->second, m_effects->getVolume(it->second), 1,
                                              time, kEaseInSine, true);
}

void CVantrel::tagEndVoice(CScriptBlock& block, bool replay) {
    if (!replay) recordPageBlock(block);
}

void CVantrel::setSoundFinishRecord(const CScriptBlock& block, bool set) {
    CSoundManager* manager = m_music.get();
    int key = m_musicKey;
    if (block.has("id")) {
        auto it = m_effectChannels.find(std::string(block.get("id")));
        if (it == m_effectChannels.end()) return;
        manager = m_effects.get();
        key = it->second;
    }
    if (!manager || key == 0) return;
    if (!set) {
        manager->clearFinishHandler(key);
        return;
    }
    std::weak_ptr<CVantrel*> self = m_self;
    manager->setFinishHandler(key, [self, record = block] {
        if (auto engine = self.lock()) (*engine)->fireHandlerRecordWhenPossible(record);
    });
}

}  // namespace vantrel
