/*
 * Plays sounds as a list of voices and keeps at most one vibration, timed by a count-down. play
 * adds a voice, and update, given the elapsed milliseconds, deletes finished voices and ends a
 * vibration whose time is up, so it has to be called regularly. Voices and vibrations draw their
 * ids from one counter. An id of 0 means failure as a result, and "all" or "any" as an argument.
 */
#include "platform/wince/WinCESoundService.h"

#include "platform/ceapi/ceGx.h"
#include "platform/wince/WaveVoice.h"

#include <new>

// A priority of 255 is the idle value and the weakest, as lower numbers win.
WinCESoundService::WinCESoundService()
    : mySoundOn(true), myVibrationOn(true), myVolume(10), myLastId(0), myVibrationId(0), myVibrationPriority(255),
      myVibrationTimeLeft(0), myVibrationStarted(false)
{}

WinCESoundService::~WinCESoundService()
{
    stop(0);
    stopVibration(0);
}

uint32_t WinCESoundService::volumeWord(uint8_t volume)
{
    // 5 gives 327675 / 10 = 32767, so the word is 0x7FFF7FFF; 10 gives 0xFFFFFFFF. Above 10 the
    // value would no longer fit in 16 bits and the halves would overlap.
    const uint32_t w = static_cast<uint32_t>(volume) * 0xFFFFu / 10u;
    return w | w << 16;
}

void WinCESoundService::setSoundEnabled(bool on)
{
    mySoundOn = on;
    if (!on) {
        stop(0);
    }
}

void WinCESoundService::setVibrationEnabled(bool on)
{
    myVibrationOn = on;
    if (!on) {
        stopVibration(0);
    }
}

void WinCESoundService::setVolume(uint8_t volume)
{
    // Held to 10 at most, as volumeWord needs; the new level also reaches voices already in the
    // list.
    myVolume = volume < 10 ? volume : 10;
    const uint32_t word = volumeWord(myVolume);
    for (LinkedListNode* node = myVoices.first(); node != nullptr; node = node->next()) {
        static_cast<WaveVoice*>(node)->setVolume(word);
    }
}

// A finished voice that update has not yet deleted does not count as playing.
bool WinCESoundService::isPlaying(uint32_t voiceId) const
{
    for (LinkedListNode* node = myVoices.first(); node != nullptr; node = node->next()) {
        const WaveVoice* voice = static_cast<const WaveVoice*>(node);
        if (voice->isPlaying() && (voiceId == 0 || voice->id() == voiceId)) {
            return true;
        }
    }
    return false;
}

bool WinCESoundService::isVibrating(uint32_t vibrationId) const
{
    if (vibrationId == 0) {
        return myVibrationId != 0;
    }
    return vibrationId == myVibrationId;
}

uint32_t WinCESoundService::play(const DataBlob* data, uint32_t unused, uint8_t loop)
{
    (void)unused;
    (void)loop;
    if (!mySoundOn || data == nullptr) {
        return 0;
    }
    const uint32_t id = ++myLastId;  // used up even when the voice cannot start
    WaveVoice* voice = new (std::nothrow) WaveVoice();
    if (voice == nullptr) {
        return 0;
    }
    voice->setId(id);
    // Zero is success. A voice that fails to open never enters the list, so it is deleted here.
    if (voice->open(data, 1, 8000, 16) != 0) {
        delete voice;
        return 0;
    }
    // Set before the start, so the sound begins at the current volume.
    voice->setVolume(volumeWord(myVolume));
    voice->start();
    myVoices.pushFront(voice);
    return id;
}

void WinCESoundService::stop(uint32_t voiceId)
{
    LinkedListNode* node = myVoices.first();
    while (node != nullptr) {
        // The link is read first because the node is part of the voice that may be deleted.
        LinkedListNode* next = node->next();
        WaveVoice* voice = static_cast<WaveVoice*>(node);
        if (voiceId == 0 || voice->id() == voiceId) {
            voice->close();
            myVoices.remove(voice);
            delete voice;
        }
        node = next;
    }
}

uint32_t WinCESoundService::vibrate(uint32_t durationMs, uint8_t priority)
{
    if (!myVibrationOn || durationMs == 0) {
        return 0;
    }
    // Durations beyond the signed range of the count-down are held at its largest value.
    const int32_t duration = durationMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(durationMs);
    if (isVibrating(0)) {
        // A lower number is stronger: against a current priority of 5, a request of 7 is refused,
        // while 5 or 3 takes over.
        if (priority > myVibrationPriority) {
            return 0;
        }
        // Taken over: the handset keeps vibrating, the old id is no longer current.
        myVibrationId = ++myLastId;
        myVibrationPriority = priority;
        // The longer time wins: with 300 ms left, a request for 100 keeps 300 and one for 500 sets
        // 500.
        if (duration > myVibrationTimeLeft) {
            myVibrationTimeLeft = duration;
        }
        myVibrationStarted = true;
        return myVibrationId;
    }
    // Started without a time limit; the count-down in update ends it. A nonzero result is a
    // failure and uses up no id.
    if (Vibrate(0, nullptr, TRUE, static_cast<DWORD>(-1)) != 0) {
        return 0;
    }
    myVibrationId = ++myLastId;
    myVibrationPriority = priority;
    myVibrationTimeLeft = duration;
    myVibrationStarted = true;
    return myVibrationId;
}

void WinCESoundService::stopVibration(uint32_t vibrationId)
{
    // An id that was taken over no longer matches, so its holder cannot stop the newer vibration.
    const bool current = vibrationId == 0 ? myVibrationId != 0 : vibrationId == myVibrationId;
    if (!current) {
        return;
    }
    if (myVibrationStarted) {
        VibrateStop();
    }
    myVibrationId = 0;
    myVibrationPriority = 255;
    myVibrationTimeLeft = 0;
    myVibrationStarted = false;
}

// Voices are held for resume, but the vibration is ended for good.
void WinCESoundService::pause()
{
    for (LinkedListNode* node = myVoices.first(); node != nullptr; node = node->next()) {
        static_cast<WaveVoice*>(node)->pause();
    }
    stopVibration(0);
}

void WinCESoundService::resume()
{
    for (LinkedListNode* node = myVoices.first(); node != nullptr; node = node->next()) {
        static_cast<WaveVoice*>(node)->restart();
    }
}

void WinCESoundService::update(int32_t elapsedMs)
{
    LinkedListNode* node = myVoices.first();
    while (node != nullptr) {
        LinkedListNode* next = node->next();
        WaveVoice* voice = static_cast<WaveVoice*>(node);
        if (!voice->isPlaying()) {
            myVoices.remove(voice);
            delete voice;
        }
        node = next;
    }
    if (isVibrating(0)) {
        myVibrationTimeLeft -= elapsedMs;
        // With 20 ms left, an update of 20 reaches 0 and stops the vibration.
        if (myVibrationTimeLeft < 1) {
            stopVibration(0);
        }
    }
}

SoundService* createSoundService() { return new (std::nothrow) WinCESoundService(); }
