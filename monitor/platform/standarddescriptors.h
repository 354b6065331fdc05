#pragma once

// Opens /dev/null on each of standard input, output and error that is closed, so the
// descriptors the program opens next (a socket pair, a database) never take 0-2 and a log
// line never lands in one of them. Called first thing in main().
void OpenClosedStandardDescriptors();
