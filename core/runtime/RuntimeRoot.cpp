/*
 * Holds the root pointer that the lower runtime modules share.
 */
#include "core/runtime/RuntimeRoot.h"

namespace {
RuntimeRoot* gRuntimeRoot = nullptr;
}

RuntimeRoot* runtimeRoot() { return gRuntimeRoot; }

void setRuntimeRoot(RuntimeRoot* root) { gRuntimeRoot = root; }
