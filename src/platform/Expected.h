#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace velloran {

// The reason a failed call gives, in plain words a person can act on.
struct Unexpected
{
    QString reason;
};

// A value, or the reason there is none: for calls whose failure a person must
// be told about. Expected<void> carries only the reason.
template <typename T> class [[nodiscard]] Expected final
{
public:
    Expected(T value) : m_value(std::move(value)) {}
    Expected(Unexpected failure) : m_reason(std::move(failure.reason)) {}

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& value() const { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // Empty when there is a value.
    const QString& error() const { return m_reason; }

private:
    std::optional<T> m_value;
    QString m_reason;
};

template <> class [[nodiscard]] Expected<void> final
{
public:
    Expected() = default;
    Expected(Unexpected failure) : m_failed(true), m_reason(std::move(failure.reason)) {}

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    const QString& error() const { return m_reason; }

private:
    bool m_failed = false;
    QString m_reason;
};

} // namespace velloran
