// The two engines the DOS tests run on: DOSBox, which emulates DOS's services
// itself, and the FreeDOS kernel on an emulated PC (QEMU).
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/dos/engines/dosbox.h"
#include "tests/dos/engines/freedos.h"

enum class Engine { kDosbox, kFreedos };

inline const char* engine_name(Engine engine) {
    return engine == Engine::kDosbox ? "DOSBox" : "FreeDOS";
}

// One case of a table on one engine: the parameter of a DOS test, so that one
// table of cases runs on both engines. A case has a name.
template <typename Case>
struct EngineRow {
    Engine engine;
    const Case* test_case;
};

// Every case of a table, on one engine.
template <typename Table>
auto engine_rows(Engine engine, const Table& table) {
    std::vector<EngineRow<std::remove_cv_t<std::remove_reference_t<decltype(*std::begin(table))>>>> all;
    for (const auto& c : table) all.push_back({engine, &c});
    return all;
}

template <typename Case>
void PrintTo(const EngineRow<Case>& row, std::ostream* out) {
    *out << engine_name(row.engine) << " " << row.test_case->name;
}

// A row's test name: its case's (the instantiation names the engine).
template <typename Case>
std::string row_name(const ::testing::TestParamInfo<EngineRow<Case>>& info) {
    return info.param.test_case->name;
}
