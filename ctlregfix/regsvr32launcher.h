#pragma once

#include <QString>
#include <QStringList>

// Starts "wine regsvr32 NAME /s" in a Wine prefix without waiting for it.
class Regsvr32Launcher final
{
public:
    // wineProgram: the wine executable's path; prefix: the folder handed over as WINEPREFIX.
    Regsvr32Launcher(const QString &wineProgram, const QString &prefix);

    // The arguments handed to wine for a control file name. regsvr32 reads an argument
    // beginning with '-' as a switch when its third character ends it or is ':', so such a
    // name goes as ".\NAME", the same file in the working folder.
    static QStringList Arguments(const QString &name);

    // Starts the registration as a separate process (no shell) in workingFolder, where the
    // control has just been copied. Returns whether the process was started.
    bool Start(const QString &name, const QString &workingFolder) const;

private:
    QString m_wineProgram;
    QString m_prefix;
};
