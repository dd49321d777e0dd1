#pragma once

#include <QString>

#include <optional>
#include <utility>

// What went wrong: what kind of step failed, the file (or folder) it was
// about as found on disk, the reason in the player's words, and the system's
// error code when one said it. The sentence the player reads is made from it
// where it is shown, not here.
struct Error {
    enum class Kind {
        Read,          // a file that is there could not be read
        Modify,        // a profile file could not be changed
        Write,         // a whole file could not be written
        MissingFolder, // a folder that must be there is not: not the game's folder as it should be
        MissingFile,   // a file the action needs is not there
        Backup,        // the file could not be kept before its change: nothing changed
        ReadOnly,      // the editor was started where it may not write: it only shows
        Unconfirmed,   // the files changed, but the disk did not confirm it
        Busy,          // another writer holds the folder `file` past the wait; `reason` says who
        Other,         // `reason` says it all
    };
    Kind kind = Kind::Other;
    QString file;
    QString reason;
    int code = 0; // errno, or GetLastError() on Windows; 0 when no call said it

    // A failure after which the files did change.
    bool unconfirmed() const { return kind == Kind::Unconfirmed; }
    // The same error seen as a failure of another kind of step; a change the
    // disk did not confirm stays one, whatever step it came from.
    Error as(Kind other) const
    {
        Error e = *this;
        if (!unconfirmed())
            e.kind = other;
        return e;
    }
};

// A value, or the error that kept it from being made. Tested like an
// optional: true when it holds the value.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    T &operator*() & { return *m_value; }
    const T &operator*() const & { return *m_value; }
    T &&operator*() && { return std::move(*m_value); }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    // Only after a failure.
    const Error &error() const { return *m_error; }
    // The value, or nothing: for a caller that has its own way to fail.
    std::optional<T> value() && { return std::move(m_value); }

private:
    std::optional<T> m_value;
    std::optional<Error> m_error;
};

// Done, or the error that stopped it. Deliberately no conversion to bool: a
// plain test would read the wrong way round next to Result<T>.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error; }
    bool failed() const { return m_error.has_value(); }
    // Only after a failure.
    const Error &error() const { return *m_error; }
    const std::optional<Error> &maybeError() const { return m_error; }

private:
    std::optional<Error> m_error;
};
