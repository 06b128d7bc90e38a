/*
 * Plays one of two bundled sounds, creating both effects at the first request if an audio output
 * exists then.
 */
#include "platform/sound_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace {

// Quiet enough beside a desktop's own sounds.
constexpr double VOLUME = 0.6;

QSoundEffect* effect(const QString& file, QObject* parent) {
    auto* sound = new QSoundEffect(parent);
    sound->setSource(QUrl("qrc:/assets/sounds/" + file));
    sound->setVolume(VOLUME);
    return sound;
}

}  // namespace

void SoundPlayer::play(Sound sound) {
    emit started(sound);
    _load();
    if (QSoundEffect* chosen = sound == Sound::Turn ? _turn : _message) {
        chosen->play();
    }
}

void SoundPlayer::_load() {
    if (_loaded) {
        return;
    }
    // Set before the device check, so that the check runs once: without an output both pointers
    // stay null, and play() does no more than emit its signal.
    _loaded = true;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        return;
    }
    _turn = effect("turn.wav", this);
    _message = effect("message.wav", this);
}
