#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder tree for a test: paths are relative to its root. It is
// removed whole at the end, whatever the test left in it: names that are not
// valid UTF-8, folders without permissions, links.
class TempTree final
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // Root folder, without a trailing separator.
    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return root() + u'/' + relative; }
    // Creates the file (and its folders) with the given content.
    QString file(const QString& relative, const QByteArray& content = "x");
    QString folder(const QString& relative);
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};
