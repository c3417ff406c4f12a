#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

namespace velloran {

// The rows of the file list: one text per row, the full path of a source
// file. Row numbers in the operations are 1-based; a number outside 1..count
// raises RuntimeError 35600 "Index out of bounds".
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit FileListModel(QObject* parent = nullptr);

    void append(const QString& text);
    void appendRows(const QStringList& texts);
    int count() const { return int(m_rows.size()); }
    QString text(int row) const;
    void setText(int row, const QString& text);
    void remove(int row);
    void clear();

    // Every row's text, in order.
    QStringList rows() const;

    // The rows as they are now, kept whatever the list does later. It shares
    // the list's storage until the list changes.
    class Snapshot;
    Snapshot snapshot() const;
    // True when at least one row's text equals the text exactly.
    bool contains(const QString& text) const;
    // Those of the texts that are rows, found in one pass over the rows.
    QSet<QString> rowsAmong(const QStringList& texts) const;

    void setHeaderText(const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A row as a screen reader says it (Qt::AccessibleTextRole).
    static QString spokenRow(const QString& text);

private:
    // Where a row's text lies in the store. A list holds many thousands of
    // paths, so their characters sit in one buffer instead of one string
    // each: a byte per character when all of them fit in Latin-1, as almost
    // every path's do, else two (UTF-16).
    struct Row
    {
        qsizetype offset;
        qsizetype size; // in characters
        bool wide;
    };

    qsizetype checkedIndex(int row) const;
    Row store(QStringView text);
    QString textOf(const Row& row) const { return textAt(m_store, row); }
    static QString textAt(const QByteArray& store, const Row& row);
    // A text as the store holds it, for comparing with rows byte by byte.
    struct Encoded
    {
        QByteArray bytes;
        qsizetype size;
        bool wide;
    };
    static Encoded encode(QStringView text);
    bool equals(const Row& row, const Encoded& text) const;
    static qsizetype bytesOf(const Row& row) { return row.wide ? row.size * 2 : row.size; }
    void dropBytes(const Row& row);

    QByteArray m_store;
    QList<Row> m_rows;
    // Bytes of the store that no row refers to any more.
    qsizetype m_unused = 0;
    QString m_headerText;
};

class FileListModel::Snapshot final
{
public:
    int count() const { return int(m_rows.size()); }
    // 1-based; empty outside 1..count.
    QString text(int row) const
    {
        return row >= 1 && row <= count() ? textAt(m_store, m_rows.at(row - 1)) : QString();
    }

private:
    friend class FileListModel;
    QByteArray m_store;
    QList<Row> m_rows;
};

} // namespace velloran

// True when at least one row's text equals the text exactly (letter case too).
bool ListContainsItem(const velloran::FileListModel& list, const QString& text);
