#include "platform/sound_player.h"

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

SoundPlayer::SoundPlayer(QObject* parent)
    : QObject(parent), _turn(effect("turn.wav", this)), _message(effect("message.wav", this)) {}

void SoundPlayer::play(Sound sound) {
    (sound == Sound::Turn ? _turn : _message)->play();
    emit started(sound);
}
