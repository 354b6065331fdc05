#pragma once

// Raises the process's soft limit of open files to its hard limit. Each pending TCP
// attempt and each ICMP socket holds a descriptor, and desktop sessions start with a soft
// limit of 1,024, which a long server list would exhaust in one task run. False when the
// limit could not be raised (it is then left as it was).
bool RaiseOpenFileLimit();
