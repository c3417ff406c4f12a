#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The rows of the file list: one text per row, the full path of a source
// file. Row numbers in the operations are 1-based; a number outside 1..count
// raises RuntimeError 35600 "Index out of bounds".
class FileListModel final : public QAbstractListModel
{
    Q_OBJECT

  public:
    static constexpr int kIndexOutOfBounds = 35600;

    explicit FileListModel(QObject* parent = nullptr);

    void append(const QString& text);
    void appendRows(const QStringList& texts);
    int count() const { return int(m_rows.size()); }
    QString text(int row) const;
    void setText(int row, const QString& text);
    void remove(int row);
    void clear();

    const QStringList& rows() const { return m_rows; }

    void setHeaderText(const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    qsizetype checkedIndex(int row) const;

    QStringList m_rows;
    QString m_headerText;
};

// True when at least one row's text equals the text exactly (letter case too).
bool ListContainsItem(const FileListModel& list, const QString& text);
