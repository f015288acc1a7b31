// What the host program prints, exactly: the shared lines, ended with LF.
#pragma once

#include <string>

#include "tests/support/banner.h"

inline const std::string kBanner = as_text(kBannerLines);
inline const std::string kFinalWait = as_text(kFinalWaitLines);
inline const std::string kCopying = as_text({kCopyingLine});
inline const std::string kNotThere = as_text({kNotThereLine});
inline const std::string kAborted = as_text({kAbortedLine});
inline const std::string kComplete = as_text({kCompleteLine});
inline const std::string kNotFound = as_text({kNotFoundLine});
inline const std::string kCopyFailed = as_text({kCopyFailedLine});
inline const std::string kPatchFailed = as_text({kPatchFailedLine});
// A run that found the folder locked by another one.
inline const std::string kWaiting = as_text({kWaitingLine});
inline const std::string kTooLarge = as_text({kTooLargeLine});
inline const std::string kReadFailed = as_text({kReadFailedLine});
inline const std::string kInTheWay = as_text({kInTheWayLine});
inline const std::string kChanged = as_text({kChangedLine});
inline const std::string kNotFinished = as_text({kNotFinishedLine});
