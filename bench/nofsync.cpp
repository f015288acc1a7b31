// Preloaded into brennick for the "without fsync" figure: every flush to the
// disk returns at once, successfully, and nothing else changes. The program
// itself has no switch for this, on purpose: it always commits its files.
extern "C" {

int fsync(int) { return 0; }
int fdatasync(int) { return 0; }
int syncfs(int) { return 0; }
void sync(void) {}
}
