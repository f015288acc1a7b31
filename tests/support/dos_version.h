// A DOS version as the tests write it ("2.10"; "" for the engine's own) and
// as DOSBox's VER SET takes it.
#pragma once

#include <string>

// "2.10" as "VER SET 2 10", "3.00" as "VER SET 3 0".
inline std::string ver_set(const std::string& version) {
    const size_t dot = version.find('.');
    return "VER SET " + version.substr(0, dot) + " " + std::to_string(std::stoi(version.substr(dot + 1)));
}
