// Suppressions for ThreadSanitizer in this suite. FluidSynth and the libraries under it are not
// built for the sanitizer: it loads samples with OpenMP (libgomp) and guards its shared sample
// cache with GLib mutexes, which lock through futexes the sanitizer cannot see, so every free
// and compare inside them looks like a race; its DLS loader (libinstpatch), tried after ours
// on a file that is not a SoundFont, does the same with its recursive locks. Our own code
// stays fully checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libgomp.so.1\n"
           "called_from_lib:libfluidsynth.so.3\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libinstpatch-1.0.so.2\n";
}
