// The names that tests/dos still gives some of the program's lines, over
// printed.h, which composes what the tests expect from the program's own
// lines. They go once tests/dos takes lines:: itself.
#pragma once

#include <string>

#include "tests/support/printed.h"

inline const std::string kNotThereLine = lines::kNoProgram;
inline const std::string kAbortedLine = lines::kAborted;
inline const std::string kCopyingLine = lines::kCopying;
inline const std::string kCompleteLine = lines::kComplete;
inline const std::string kNotFoundLine = lines::kNotFound;
inline const std::string kCopyFailedLine = lines::kCopyFailed;
inline const std::string kInTheWayLine = lines::kInTheWay;
