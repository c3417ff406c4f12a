#pragma once

#include <QString>

namespace velloran {

// The keys of the store, as stored.
namespace SettingsKey {
inline constexpr auto Option1 = "Option1";
inline constexpr auto Option2 = "Option2";
inline constexpr auto Text1 = "Text1";
inline constexpr auto LastFolderDot = "LastFolderDot";
inline constexpr auto LastFolder = "LastFolder";
inline constexpr auto Extension = "Extension";
inline constexpr auto Snapshot = "Snapshot";
} // namespace SettingsKey

// The per-user settings store: application / section / key, all text. Every
// read goes to the store, every write is on disk before it returns.
class SettingsStore final
{
public:
    static constexpr auto kApplication = "Brimvale";
    static constexpr auto kSection = "Velloran";

    // The user's own store; or the INI file given, which is how tests keep
    // away from the user's.
    explicit SettingsStore(QString file = {}) : m_file(std::move(file)) {}

    // The stored text, or defaultText when the key was never written.
    // Throws RuntimeError when the store cannot be read.
    QString read(const QString& key, const QString& defaultText = {}) const;
    // Throws RuntimeError when the store cannot be written. Writing the text
    // already stored leaves the file untouched.
    void write(const QString& key, const QString& text);

private:
    QString m_file;
};

// Reads a stored text as a boolean: "True"/"False" in any letter case, or a
// number (zero is false). Anything else throws RuntimeError 13 "Type mismatch".
bool readBoolean(const QString& text);
QString booleanText(bool value);

} // namespace velloran
