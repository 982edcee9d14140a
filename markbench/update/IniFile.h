// Reading one value of an INI file the way the update list is read.
#pragma once

#include <QString>

#include <optional>

struct IniLookupResult {
    bool SectionFound = false;
    // The key's value, trimmed and without one pair of enclosing quotes; no
    // value when the section or the key is missing.
    std::optional<QString> Value;
};

// Looks a key up in INI text. Section and key names compare without regard to
// case; the first section of the name and its first such key count; lines
// starting with ';' are comments.
IniLookupResult IniLookup(const QString& text, const QString& section, const QString& key);

// The text with a new section "[section]" holding "key=value" added at its end.
QString IniWithNewSection(const QString& text, const QString& section, const QString& key, const QString& value);

// The text with key=value in the first section of the name: the key's line
// there rewritten, or the line added after the section's last entry, or a new
// section added at the end. Every other line stays as it was.
QString IniWithValue(const QString& text, const QString& section, const QString& key, const QString& value);

// The empty text when file or section (trimmed) is empty. When the section is
// missing, key=defaultValue is written into a new section of the file and the
// empty text returned. Otherwise the key's value, or defaultValue when the key
// is missing, trimmed. A file that exists but cannot be read yields
// defaultValue and is left alone. At most the first MaxIniFileBytes are read.
QString IniReadValue(const QString& file, const QString& section, const QString& key, const QString& defaultValue);

inline constexpr qint64 MaxIniFileBytes = 1 << 20;
