#pragma once

#include <QObject>

class QSoundEffect;

// The app's two short sounds. Where no audio output exists (a headless machine) nothing is played:
// the sound effect of Qt 6.4 corrupts memory when it plays to no device.
class SoundPlayer : public QObject {
    Q_OBJECT
  public:
    enum class Sound { Turn, Message };
    Q_ENUM(Sound)

    using QObject::QObject;

    void play(Sound sound);

  signals:
    // A sound was asked for, whether or not a device plays it.
    void started(SoundPlayer::Sound sound);

  private:
    // Made at the first sound, so that a run without sounds never starts the audio system.
    void _load();

    bool _loaded = false;
    QSoundEffect* _turn = nullptr;
    QSoundEffect* _message = nullptr;
};
