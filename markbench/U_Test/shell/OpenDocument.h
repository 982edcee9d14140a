// The shell's "open": the desktop opens a file the way it opens a document.
#pragma once

#include <QString>

// Hands the desktop a file URL of the path (made absolute against the
// current folder), never a command line: spaces, quotes or shell characters
// in the path stay part of the file name, and a program named is opened
// as a document, not run by this program.
void OpenDocument(const QString& path);
