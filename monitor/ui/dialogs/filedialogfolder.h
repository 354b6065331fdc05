#pragma once

#include <QString>

// Where the program's file dialogs start: in the folder the user last chose a file in
// (this session), else in the user's home folder — never in the program's folder, which
// holds the program's own files.
QString FileDialogFolder();

// Notes the folder of a file the user chose.
void RememberFileDialogFolder(const QString &filePath);

// A file of that name in FileDialogFolder(), as a save dialog suggests it.
QString FileDialogSuggestion(const QString &fileName);

// Starts afresh from the home folder (a test).
void ForgetFileDialogFolderForTesting();
