#include "logic/settings/SettingsStore.h"

#include "platform/RuntimeError.h"

#include <cmath>
#include <optional>
#include <QFile>
#include <QSettings>
#include <QStringList>

using namespace velloran;

namespace {

// Raised for a store that cannot be read or written: the settings file or its
// folder is missing rights, or is not what it should be (a folder, a file).
[[noreturn]] void throwStoreError()
{
    throw RuntimeError(ErrorNumber::PathFileAccessError);
}

// A fresh QSettings per call: constructing one reads the file as it is now,
// which is what keeps several running copies in step.
QSettings openStore(const QString& file)
{
    if (!file.isEmpty())
        return QSettings(file, QSettings::IniFormat);
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QLatin1String(SettingsStore::kApplication),
                     QLatin1String(SettingsStore::kSection));
}

// The key as the store spells it: key names are compared without regard to
// letter case, so a hand-edited "option1" is Option1. The key itself when the
// store has no such key.
QString storedKey(const QSettings& store, const QString& key)
{
    if (store.contains(key))
        return key;
    const QStringList keys = store.childKeys();
    for (const QString& stored : keys) {
        if (stored.compare(key, Qt::CaseInsensitive) == 0)
            return stored;
    }
    return key;
}

// The text after "key=" on the key's own line of the file, trimmed; nothing
// when it is quoted or escaped, which QSettings reads back faithfully itself.
std::optional<QString> rawValue(const QString& file, const QString& key)
{
    QFile ini(file);
    if (!ini.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inGeneral = true;
    while (!ini.atEnd()) {
        const QString line = QString::fromUtf8(ini.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inGeneral = line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGeneral || equals < 0 ||
            line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = line.mid(equals + 1).trimmed();
        if (value.contains(u'"') || value.contains(u'\\'))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

QString SettingsStore::read(const QString& key, const QString& defaultText) const
{
    QSettings store = openStore(m_file);
    store.setFallbacksEnabled(false);
    if (store.status() != QSettings::NoError)
        throwStoreError();
    const QVariant value = store.value(storedKey(store, key));
    if (!value.isValid())
        return defaultText;
    // A hand-edited line with unquoted commas reads back as a list, which has
    // lost the spaces around them: the line itself is the stored text.
    if (value.metaType().id() == QMetaType::QStringList)
        return rawValue(store.fileName(), key)
            .value_or(value.toStringList().join(QStringLiteral(", ")));
    return value.toString();
}

void SettingsStore::write(const QString& key, const QString& text)
{
    QSettings store = openStore(m_file);
    store.setFallbacksEnabled(false);
    // Rewriting the text already there would change nothing but cost a locked
    // rewrite of the file and a flush to disk: the window stores its folder
    // box at every start, and on a slow disk that flush is felt.
    const QString spelled = storedKey(store, key);
    if (store.status() == QSettings::NoError) {
        const QVariant stored = store.value(spelled);
        if (stored.metaType().id() == QMetaType::QString && stored.toString() == text)
            return;
    }
    store.setValue(spelled, text);
    store.sync();
    if (store.status() != QSettings::NoError)
        throwStoreError();
}

bool velloran::readBoolean(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(number))
        throw RuntimeError(ErrorNumber::TypeMismatch);
    return number != 0.0;
}

QString velloran::booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
