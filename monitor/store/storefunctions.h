#pragma once

struct sqlite3;

// SQL functions that the statements of this program rely on, registered on a connection:
//
// contains(text, keyword): 1 when keyword occurs in text, letter case ignored in every
//   script (not only ASCII); % and _ are ordinary characters; a null argument never
//   matches. Numbers are tested on their decimal text.
// strict_integer(value): the value as an integer when it is one or a text that is one,
//   otherwise the statement fails with a readable description. Keys given as text go
//   through it, so a bad key fails instead of silently matching nothing.
bool RegisterStoreFunctions(sqlite3 *db);
