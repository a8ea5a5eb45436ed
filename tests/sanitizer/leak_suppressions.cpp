// Linked into every test program of a sanitizer build and the tools the
// suite runs. Fontconfig keeps its cache for the life of the process and
// frees it only at exit, or never; LeakSanitizer would report it at exit.
// Nothing else is exempt: a suppression matches any frame of a stack, so
// one for a library our code calls into would hide our own leaks as well.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
