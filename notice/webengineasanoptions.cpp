// Linked into the notice program and its tests in sanitizer builds only: the programs
// that make Qt WebEngine pages. Chromium inside Qt WebEngine deletes some of its own
// objects through a base of another size (the pages' teardown), which AddressSanitizer
// reports as a new-delete type mismatch. Those reports cannot be suppressed by place, so
// this one check is off in these programs; every other check stays on.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
