#pragma once

// Splits path into its drive (a letter and a colon, or empty), its directory
// (up to and including the last backslash or slash, or empty), its name and
// its extension (from the name's last dot). Walks by character in the ANSI
// code page, so the second byte of a double-byte character is never taken
// for a separator. Each buffer must hold as many bytes as path.
void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext);

// True when path names a folder besides the file: a drive or a separator,
// the same parts that SplitPath returns as drive and directory.
bool HasFolderPart(const char* path);
