/*
 * Keeps the file list's rows as offsets into one shared byte buffer and serves them to Qt views as
 * a flat list model. Every change goes through store(), which appends a row's encoded bytes to
 * m_store and returns a Row pointing at them. Replaced and removed rows leave dead bytes, counted
 * in m_unused, until dropBytes rewrites the buffer. Reads turn a Row back into a QString through
 * textAt, which Snapshot also uses on its own buffer and rows. The public row numbers are 1-based
 * and checked by checkedIndex, while Qt's model indexes stay 0-based.
 */
#include "logic/list/FileListModel.h"

#include "platform/RuntimeError.h"

#include <cstring>

using namespace velloran;

namespace {
// True when each UTF-16 unit is at most 0xFF, so one byte per character holds the text; the empty
// text fits. A surrogate half is above 0xFF, so any character outside the BMP makes the text wide.
bool fitsLatin1(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// Replaced and removed rows leave their bytes behind; once they outweigh the
// rows still there, the store is rewritten without them.
constexpr qsizetype kMinimumUnusedToCompact = 64 * 1024;
} // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

// The Row is built before the copy, so its offset is the old end of the store: a 10-byte store and
// a 4-character Latin-1 text give offset 10 and size 4, and the store grows to 14 bytes.
FileListModel::Row FileListModel::store(QStringView text)
{
    const Encoded encoded = encode(text);
    const Row row{m_store.size(), encoded.size, encoded.wide};
    // resize grows the buffer in place; append copies it into a new one, so
    // that a large list is briefly held twice.
    const qsizetype at = m_store.size();
    m_store.resize(at + encoded.bytes.size());
    std::memcpy(m_store.data() + at, encoded.bytes.constData(), size_t(encoded.bytes.size()));
    return row;
}

// Takes the buffer and the row table together, so the offsets in the taken rows stay valid even
// after a later compaction rewrites the list's own buffer.
FileListModel::Snapshot FileListModel::snapshot() const
{
    Snapshot taken;
    taken.m_store = m_store;
    taken.m_rows = m_rows;
    return taken;
}

// Latin-1 rows turn back into one character per byte; wide rows are raw UTF-16 units, so their 2 ×
// size bytes go straight into a string of size characters.
QString FileListModel::textAt(const QByteArray& store, const Row& row)
{
    const char* bytes = store.constData() + row.offset;
    if (!row.wide)
        return QString::fromLatin1(bytes, row.size);
    QString text(row.size, Qt::Uninitialized);
    std::memcpy(text.data(), bytes, size_t(bytesOf(row)));
    return text;
}

// Builds the same bytes that store() writes, so that equals() can compare a text with a row using
// memcmp and without decoding the row.
FileListModel::Encoded FileListModel::encode(QStringView text)
{
    Encoded encoded{{}, text.size(), !fitsLatin1(text)};
    if (encoded.wide)
        encoded.bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    else
        encoded.bytes = text.toLatin1();
    return encoded;
}

bool FileListModel::equals(const Row& row, const Encoded& text) const
{
    // A text is stored wide exactly when it does not fit in Latin-1, so equal
    // texts are equal bytes.
    return row.size == text.size && row.wide == text.wide &&
           std::memcmp(m_store.constData() + row.offset, text.bytes.constData(),
                       size_t(text.bytes.size())) == 0;
}

// Compaction runs only when at least 64 KiB are dead and they are half the store or more. A 200
// KiB store compacts once m_unused reaches 100 KiB, not at 99 KiB. The dropped row must already be
// out of m_rows, or its bytes would be copied into the new store.
void FileListModel::dropBytes(const Row& row)
{
    m_unused += bytesOf(row);
    if (m_unused < kMinimumUnusedToCompact || m_unused < m_store.size() / 2)
        return;
    QByteArray compacted;
    compacted.reserve(m_store.size() - m_unused);
    // Live rows are copied in list order and their offsets are updated in place, so the new store
    // holds exactly their bytes.
    for (Row& kept : m_rows) {
        const qsizetype offset = compacted.size();
        compacted.append(m_store.constData() + kept.offset, bytesOf(kept));
        kept.offset = offset;
    }
    m_store = std::move(compacted);
    m_unused = 0;
}

void FileListModel::append(const QString& text)
{
    const int first = count();
    // The single new last row is announced around the append, as Qt's models require.
    beginInsertRows({}, first, first);
    m_rows.append(store(text));
    endInsertRows();
}

void FileListModel::appendRows(const QStringList& texts)
{
    // With no texts, first + size - 1 would fall below first, so nothing is announced at all.
    if (texts.isEmpty())
        return;
    const int first = count();
    // One begin/end pair covers every new row, so views see a single insertion.
    beginInsertRows({}, first, first + int(texts.size()) - 1);
    for (const QString& text : texts)
        m_rows.append(store(text));
    endInsertRows();
}

QString FileListModel::text(int row) const
{
    return textOf(m_rows.at(checkedIndex(row)));
}

void FileListModel::setText(int row, const QString& text)
{
    const qsizetype i = checkedIndex(row);
    // An unchanged text returns before anything is stored, so no dead bytes pile up and no
    // dataChanged fires.
    if (equals(m_rows.at(i), encode(text)))
        return;
    // The old Row is saved before its slot is overwritten; dropBytes may compact, and by then the
    // slot must already hold the new Row.
    const Row old = m_rows.at(i);
    m_rows[i] = store(text);
    dropBytes(old);
    const QModelIndex changed = index(int(i));
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void FileListModel::remove(int row)
{
    const qsizetype i = checkedIndex(row);
    beginRemoveRows({}, int(i), int(i));
    // The row leaves m_rows before dropBytes, so a compaction skips its bytes.
    const Row old = m_rows.takeAt(i);
    dropBytes(old);
    endRemoveRows();
}

void FileListModel::clear()
{
    beginResetModel();
    // Give the memory back, not just the rows.
    m_rows = {};
    m_store = {};
    m_unused = 0;
    endResetModel();
}

QStringList FileListModel::rows() const
{
    QStringList texts;
    texts.reserve(m_rows.size());
    for (const Row& row : m_rows)
        texts << textOf(row);
    return texts;
}

bool FileListModel::contains(const QString& text) const
{
    // The text is encoded once and compared with each row's bytes, so the linear scan decodes no
    // row.
    const Encoded encoded = encode(text);
    for (const Row& row : m_rows) {
        if (equals(row, encoded))
            return true;
    }
    return false;
}

QSet<QString> FileListModel::rowsAmong(const QStringList& texts) const
{
    const QSet<QString> wanted(texts.cbegin(), texts.cend());
    QSet<qsizetype> sizes;
    for (const QString& text : texts)
        sizes.insert(text.size());
    QSet<QString> found;
    for (const Row& row : m_rows) {
        // Rows whose length matches none of the texts are skipped without decoding. Duplicate
        // texts count once, and a text found in several rows appears once.
        if (!sizes.contains(row.size))
            continue;
        QString text = textOf(row);
        if (wanted.contains(text))
            found.insert(std::move(text));
    }
    return found;
}

void FileListModel::setHeaderText(const QString& text)
{
    m_headerText = text;
    // Only section 0 carries a header, so only that section is announced.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end give an empty variant instead of reaching m_rows.at.
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole)
        return textOf(m_rows.at(index.row()));
    if (role == Qt::AccessibleTextRole)
        return spokenRow(textOf(m_rows.at(index.row())));
    // Where the row stands, and so how long the list is, heard after it.
    if (role == Qt::AccessibleDescriptionRole)
        return QStringLiteral("%1 of %2").arg(index.row() + 1).arg(count());
    return {};
}

// Heard, a path's slashes come first and the name last: the name leads,
// its folder follows.
QString FileListModel::spokenRow(const QString& text)
{
    // "/music/a.ogg" gives "a.ogg, in /music" and "/a.ogg" gives "a.ogg, in /"; a text with no
    // slash, or one ending in a slash, is spoken as it is.
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash < 0 || slash == text.size() - 1)
        return text;
    const QString folder = slash == 0 ? QStringLiteral("/") : text.left(slash);
    return text.mid(slash + 1) + QStringLiteral(", in ") + folder;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_headerText;
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Row 1 is index 0 and count() is the last valid row; 0 and negative numbers throw too.
qsizetype FileListModel::checkedIndex(int row) const
{
    if (row < 1 || row > count())
        throw RuntimeError(ErrorNumber::IndexOutOfBounds);
    return row - 1;
}

bool ListContainsItem(const FileListModel& list, const QString& text)
{
    return list.contains(text);
}
