// Moved: the level writer is part of the library tools/writer, shared by tests and the content generator.
#pragma once

#include "tools/writer/LevelBuilder.h"
