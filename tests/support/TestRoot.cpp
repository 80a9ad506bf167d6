/*
 * Sets itself as the root instance first, then builds the chosen parts, so that code run while
 * building them already finds this root. An allocation that fails leaves its pointer null, as a
 * switched-off option does, and later calls test for that.
 */
#include "tests/support/TestRoot.h"

#include "core/runtime/EventListenerTable.h"
#include "core/runtime/GameLoop.h"
#include "core/runtime/ListenerList.h"

#include <new>

TestRoot::TestRoot() : TestRoot(Options()) {}

TestRoot::TestRoot(const Options& options)
{
    setGameRootBaseInstance(this);
    if (options.myServiceMap) {
        createServiceMap(20, 20, true);
    }
    if (options.myEventTable) {
        myRegistry = new (std::nothrow) ListenerList();
        if (myRegistry != nullptr) {
            addEventListenerTable(myRegistry);
        }
    }
    if (options.myGameLoop) {
        myGameLoop = new (std::nothrow) GameLoop();
        if (myGameLoop != nullptr) {
            myGameLoop->start();
        }
    }
}

TestRoot::~TestRoot()
{
    // The table must go while the registry still exists, which is before the base destructor runs.
    if (myRegistry != nullptr) {
        removeEventListenerTable(myRegistry);
    }
    // GameRootBase deletes the loop, the registry and the services; the instance pointer is
    // still this root meanwhile, so services unregister from our map.
}

void TestRoot::tick()
{
    if (myGameLoop != nullptr) {
        myGameLoop->tick();
    }
}

void TestRoot::update()
{
    ++myUpdates;
    myTrace += 'U';
    // -1 marks an update without a game loop, so the list keeps one entry per update.
    myUpdateDeltasMs.push_back(myGameLoop != nullptr ? myGameLoop->frameDeltaMs() : -1);
}

void TestRoot::draw()
{
    ++myDraws;
    myTrace += 'D';
}
