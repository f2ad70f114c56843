// Suppressions for ThreadSanitizer in this suite, which plays notes through the real audio
// engine. FluidSynth loads samples with OpenMP (libgomp) and guards its sample cache with GLib
// mutexes (GObject's type registry among them); neither is built for the sanitizer, so their own
// frees and compares look like races (more often now that render threads live on between sounds and
// keep their OpenMP team). Our own code stays fully checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libgomp.so.1\n"
           "called_from_lib:libfluidsynth.so.3\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libinstpatch-1.0.so.2\n"
           "deadlock:libgobject-2.0.so.0\n";
}
