// Moved: the fixture writers are the library tools/writer, shared by tests and the content generator.
#pragma once

#include "tools/writer/ArchiveWriter.h"
