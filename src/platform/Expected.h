#pragma once

#include "platform/OsError.h"

#include <QString>

#include <optional>
#include <utility>

namespace velloran {

// Why a call failed: the kind the code branches on, the system's error when
// the system gave one, and the words a person reads. Every failure from the
// platform up to the run's report has this one shape.
struct Failure
{
    FailureKind kind = FailureKind::Other;
    OsError system;
    // Plain words about the file or folder the call concerned; when empty, the
    // system error's own.
    QString words;

    // The system's error, sorted and worded by the one table of them.
    static Failure of(OsError error, FileCall call = FileCall::Access)
    {
        return {error.kind(), error, error.words(call)};
    }
    static Failure because(FailureKind kind, QString words, OsError system = {})
    {
        return {kind, system, std::move(words)};
    }
    QString text() const { return words.isEmpty() ? system.words() : words; }
};

template <typename E> struct Unexpected
{
    E error;
};
template <typename E> Unexpected(E) -> Unexpected<E>;

// A value, or why there is none.
template <typename T, typename E = Failure> class [[nodiscard]] Expected final
{
public:
    Expected(T value) : m_value(std::move(value)) {}
    Expected(Unexpected<E> failure) : m_error(std::move(failure.error)) {}

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    // Empty when there is a value.
    const E& error() const { return m_error; }

private:
    std::optional<T> m_value;
    E m_error;
};

template <typename E> class [[nodiscard]] Expected<void, E> final
{
public:
    Expected() = default;
    Expected(Unexpected<E> failure) : m_failed(true), m_error(std::move(failure.error)) {}

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    const E& error() const { return m_error; }

private:
    bool m_failed = false;
    E m_error;
};

} // namespace velloran
