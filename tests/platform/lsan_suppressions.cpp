// Fontconfig keeps allocations that it frees only when the library itself is shut down, which nothing of a
// running program does; the leak checker is told so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
