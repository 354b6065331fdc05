#pragma once

#include "config/settings.h"

#include <QString>

// The settings dialog's fields as texts, and the two things done with them: filling them
// from the running values, and saving them into the settings file and the running values.
struct SetupFields
{
    QString timerN;
    QString replyLim;
    QString pingLim;
    QString timeOut;
    QString skin;
    bool playSnd = false;
};

// The running values as the fields show them; the skin name comes from the settings file
// (a missing or empty one writes the default there).
SetupFields SetupFieldsFromSettings(const MonitorSettings &running);

// Writes ITIMERN, IREPLYLIM, IPINGLIM, PLAYSND, SKIN and ITIMEOUT, then sets the running
// values, in that order. The first step that fails stops the save: what was written or
// set before it stays. Returns empty text when every step ran, else the description of
// the failure.
QString SaveSetupFields(const SetupFields &fields, MonitorSettings &running);
