// What the leak checker is told for the walk of failing allocations. Fontconfig keeps allocations that it
// frees only when the library is shut down. The display driver's bitmap loses its new Cairo surface when memory
// runs out just after the surface is made (the device's own allocation fails); that is the driver's, and the
// walk holds the engine to everything else. The checker's quick unwinding stops inside Cairo, so the surface is
// named by its libraries; GDI objects and memory blocks are still counted by the walk itself.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libcairo.so\nleak:libpixman-1.so\n";
}
