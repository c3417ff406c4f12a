#pragma once

#include "platform/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velloran {

// A file's bytes, mapped when the drive allows it, read whole otherwise.
class MappedFile final
{
public:
    explicit MappedFile(const QString& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Nothing when the bytes are there; why not, else.
    const Expected<void>& state() const { return m_state; }
    bool isOpen() const { return bool(m_state); }
    QByteArrayView view() const { return m_view; }

private:
    Expected<void> m_state;
    void* m_mapped = nullptr;
    qsizetype m_mappedSize = 0;
    QByteArray m_copy;
    QByteArrayView m_view;
};

} // namespace velloran
