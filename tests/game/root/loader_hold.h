// Holds the test clock while the sound-loading thread decodes. The headless clock moves as fast as
// the game ticks while the thread decodes in real time, so on a loaded machine a boot or a level
// load could use up its test time before the music is there; a test calls this once a tick.
#pragma once

#include "game/GameController.h"
#include "game/SoundController.h"

#include <chrono>
#include <thread>

inline void holdWhileSoundLoads(GameController* controller)
{
    SoundController* sound = controller != nullptr ? controller->soundController() : nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sound != nullptr && sound->loaderRunning() && !sound->loaderEnded() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
