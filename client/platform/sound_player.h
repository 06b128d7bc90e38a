#pragma once

#include <QObject>

class QSoundEffect;

// The app's two short sounds. Where no audio output exists (a headless machine) nothing is heard
// and nothing fails.
class SoundPlayer : public QObject {
    Q_OBJECT
  public:
    enum class Sound { Turn, Message };
    Q_ENUM(Sound)

    explicit SoundPlayer(QObject* parent = nullptr);

    void play(Sound sound);

  signals:
    // A sound was started, whether or not a device plays it.
    void started(SoundPlayer::Sound sound);

  private:
    QSoundEffect* _turn = nullptr;
    QSoundEffect* _message = nullptr;
};
