/*
 * Holds the file list as a string list and tells attached views of each change through the model's
 * begin, end and changed signals. The public operations take 1-based rows and pass them through
 * checkedIndex, which throws before any signal goes out. The view methods take 0-based indexes and
 * return an empty value instead of throwing.
 */
#include "list/FileListModel.h"

#include "platform/RuntimeError.h"

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileListModel::append(const QString& text)
{
    appendRows(QStringList{text});
}

void FileListModel::appendRows(const QStringList& texts)
{
    // An empty list would make the last inserted row first minus one, so nothing is announced at
    // all.
    if (texts.isEmpty())
        return;
    const int first = count();
    // With 3 rows and 2 new texts, rows 3 and 4 (0-based) are announced.
    beginInsertRows({}, first, first + int(texts.size()) - 1);
    m_rows += texts;
    endInsertRows();
}

QString FileListModel::text(int row) const
{
    return m_rows.at(checkedIndex(row));
}

void FileListModel::setText(int row, const QString& text)
{
    const qsizetype i = checkedIndex(row);
    // An equal text changes nothing and sends no signal.
    if (m_rows.at(i) == text)
        return;
    m_rows[i] = text;
    const QModelIndex changed = index(int(i));
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

void FileListModel::remove(int row)
{
    const qsizetype i = checkedIndex(row);
    beginRemoveRows({}, int(i), int(i));
    m_rows.removeAt(i);
    endRemoveRows();
}

void FileListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void FileListModel::setHeaderText(const QString& text)
{
    m_headerText = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole)
        return m_rows.at(index.row());
    return {};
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

qsizetype FileListModel::checkedIndex(int row) const
{
    // Row 0 and count + 1 both throw, and on an empty list every row does.
    if (row < 1 || row > count())
        throw RuntimeError(kIndexOutOfBounds, QStringLiteral("Index out of bounds"));
    return row - 1;
}

bool ListContainsItem(const FileListModel& list, const QString& text)
{
    return list.rows().contains(text, Qt::CaseSensitive);
}
