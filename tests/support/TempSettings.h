#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the settings store at a temporary folder (XDG_CONFIG_HOME). Qt fixes
// the folder at the first QSettings it makes, so create one of these per test
// program, before anything touches the store.
class TempSettings final
{
public:
    TempSettings();
    ~TempSettings();

    // XDG_CONFIG_HOME, without a trailing separator.
    QString configHome() const { return m_dir.path(); }
    // The store's folder and file.
    QString folder() const;
    QString file() const;
    // Removes whatever the store or a test put there.
    void clear() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
