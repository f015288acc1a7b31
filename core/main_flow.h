// The main flow (patch/brennick.cpp): the platform's start-up calls it once.
#pragma once

extern "C" [[noreturn]] void brennick_main();
