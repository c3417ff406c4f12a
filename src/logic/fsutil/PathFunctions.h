#pragma once

#include <QChar>
#include <QString>

namespace velloran {
// The one path separator every path function works on.
inline constexpr QChar kSep = u'/';
} // namespace velloran

QString GetFolderPart(const QString& path);
QString RemoveExtension(const QString& path);
QString GetFileName(const QString& path);
QString RemoveDoubleBackslashes(const QString& path);
