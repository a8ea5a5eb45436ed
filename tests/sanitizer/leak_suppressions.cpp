// Linked into every test program of a sanitizer build and the tools the
// suite runs. The system's font and window libraries keep caches for the
// life of the process and free them only at exit, or never; LeakSanitizer
// would report those at exit.
// Our own code gets no such exemption.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libQt6Core.so\n"
         "leak:libQt6Gui.so\n"
         "leak:libQt6Widgets.so\n"
         "leak:libdbus-1.so\n"
         "leak:libglib-2.0.so\n";
}
