// The build's identity inside a module's file, read by the program before it
// loads the module (see PlatformModule.h). Kept in the file although nothing
// refers to it.
#include "platform/BuildId.h"

namespace {
__attribute__((used)) const char moduleBuildId[] = KAVORET_MODULE_BUILD_ID_MARKER;
} // namespace
