// The watch that ends a DOS engine that hung: a run that stands still while
// its engine runs has hung; one that stands still because the machine gives
// its engine no time has not, until the longest bound.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/dos/engines/watchdog.h"

namespace {

// A process that, as an engine does, either runs or idles, until killed.
class Engine {
public:
    explicit Engine(bool runs) : pid_(fork()) {
        if (pid_ != 0) return;
        for (;;) {
            if (!runs) pause();
        }
    }
    ~Engine() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

const StillBounds kShort = {.still_seconds = 0.2, .still_cpu_seconds = 0.3, .longest_still_seconds = 600};

void wait_seconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST(StillnessWatch, AnEngineThatRunsWhileNothingChangesHasHung) {
    Engine engine(true);
    StillnessWatch watch(engine.pid(), kShort);
    ASSERT_TRUE(watch.moving("the same"));
    // However slow the machine: until the engine has had its time.
    while (cpu_seconds(engine.pid()) < kShort.still_cpu_seconds + 0.1) wait_seconds(0.05);
    wait_seconds(kShort.still_seconds);
    EXPECT_FALSE(watch.moving("the same"));
}

TEST(StillnessWatch, AnEngineKeptWaitingHasNotHungBeforeTheLongestBound) {
    Engine engine(false);
    StillnessWatch watch(engine.pid(), kShort);
    ASSERT_TRUE(watch.moving("the same"));
    wait_seconds(kShort.still_seconds * 3);
    EXPECT_TRUE(watch.moving("the same")) << "an engine that ran for nothing was taken to have hung";
}

TEST(StillnessWatch, ARunThatChangesIsMovingAndUnknownEnginesHaveTheFirstBoundOnly) {
    StillnessWatch watch(-1, kShort);
    ASSERT_TRUE(watch.moving("one"));
    wait_seconds(kShort.still_seconds * 2);
    EXPECT_TRUE(watch.moving("two")) << "a change is movement";
    wait_seconds(kShort.still_seconds * 2);
    EXPECT_FALSE(watch.moving("two"));
}

}  // namespace
