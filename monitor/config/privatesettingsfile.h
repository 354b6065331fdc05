#pragma once

#include <QString>

struct ServiceSettings;

// A settings file that holds a secret (the metrics endpoint's token, or an alarm webhook
// URL, which for most chat services carries its own key) is made readable and writable by
// its owner only, so other users of the machine cannot read it. The program's own rewrites
// of the file keep its permissions.
//
// Returns an empty text when there was nothing to do, otherwise one line for the log
// saying what was done; `failed` is set when the file could not be made private.
QString KeepSettingsFilePrivate(const QString &path, const ServiceSettings &settings, bool &failed);
