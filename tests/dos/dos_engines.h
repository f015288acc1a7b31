// The two engines the DOS tests run on: DOSBox, which emulates DOS's services
// itself, and the FreeDOS kernel on an emulated PC (QEMU).
#pragma once

#include "tests/dos/dosbox.h"
#include "tests/dos/freedos.h"

enum class Engine { kDosbox, kFreedos };

inline const char* engine_name(Engine engine) {
    return engine == Engine::kDosbox ? "DOSBox" : "FreeDOS";
}
