// Linked into the desktop tray test of sanitizer builds only. Qt unloads the modules it
// loaded for the desktop (platform theme, tray protocols) before the leak check runs; the
// memory such a module's own globals still held then looks leaked, and the report names
// no module, so no suppression can tell it from one of ours. Kept loaded, that memory
// stays reachable, and a real report names its module.
extern "C" int dlclose(void *)
{
    return 0;
}
