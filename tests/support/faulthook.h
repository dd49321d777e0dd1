#pragma once

// A storage test hook driven by a short text, for the faulty command program
// and for tests that run actions in their own process:
//   count                       nothing fails; calls() counts every file call
//   crash:N[:KIND[:TEXT]]       the process ends (status 86) before call N
//   fail:N:CODE[:KIND[:TEXT]]   call N fails with CODE (EIO, ENOSPC, EACCES
//                               or a number)
// N counts from 1 the calls of that KIND (open, write, sync, rename, remove,
// foldersync, mkdir, lock, read; any kind but read when left out) whose path
// contains TEXT. A read is only counted by name: a crash before it leaves
// what a crash before its open leaves, and the tables of kills stay as long.
// Several rules are joined by ";".
#include "storage/faults.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace FaultHook {

enum class Mode { None, Count, Crash, Fail };

struct Rule {
    Mode mode = Mode::None;
    long target = 0;
    int code = 0;
    std::optional<StorageFaults::Call> kind;
    QString text;
    long matched = 0; // calls of the kind and text so far
};

struct State {
    Mode mode = Mode::None; // of the first rule
    std::vector<Rule> rules;
    long calls = 0; // every call seen
    bool fired = false;
};

inline State &state()
{
    static State s;
    return s;
}

inline int answer(StorageFaults::Call call, const QString &path)
{
    State &s = state();
    if (call != StorageFaults::Call::Read)
        ++s.calls;
    int code = 0;
#ifdef _WIN32
    // Windows names one file in either separator and any case.
    const QString seen = QDir::fromNativeSeparators(path);
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const QString &seen = path;
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    for (Rule &r : s.rules) {
        if (r.mode == Mode::Count || (r.kind ? *r.kind != call : call == StorageFaults::Call::Read) ||
            (!r.text.isEmpty() && !seen.contains(QDir::fromNativeSeparators(r.text), cs)))
            continue;
        if (++r.matched != r.target)
            continue;
        s.fired = true;
        if (r.mode == Mode::Crash) {
            std::fflush(nullptr);
            std::_Exit(86);
        }
        code = r.code;
    }
    return code;
}

inline int codeNamed(const QByteArray &name)
{
#ifdef _WIN32
    if (name == "EIO")
        return ERROR_WRITE_FAULT;
    if (name == "ENOSPC")
        return ERROR_DISK_FULL;
    if (name == "EACCES")
        return ERROR_ACCESS_DENIED;
#else
    if (name == "EIO")
        return EIO;
    if (name == "ENOSPC")
        return ENOSPC;
    if (name == "EACCES")
        return EACCES;
#endif
    bool ok = false;
    const int code = name.toInt(&ok);
    return ok ? code : 0;
}

inline std::optional<StorageFaults::Call> kindNamed(const QByteArray &name)
{
    using C = StorageFaults::Call;
    const std::pair<const char *, C> kinds[] = {{"open", C::Open},     {"write", C::Write},
                                                {"sync", C::Sync},     {"rename", C::Rename},
                                                {"remove", C::Remove}, {"foldersync", C::FolderSync},
                                                {"mkdir", C::MakeFolder}, {"lock", C::Lock},
                                                {"read", C::Read}};
    for (const auto &[text, kind] : kinds)
        if (name == text)
            return kind;
    return std::nullopt;
}

inline std::optional<Rule> rule(const QByteArray &spec)
{
    Rule r;
    const QList<QByteArray> parts = spec.split(':');
    bool ok = true;
    int next = 2;
    if (parts[0] == "count" && parts.size() == 1) {
        r.mode = Mode::Count;
        return r;
    } else if (parts[0] == "crash" && parts.size() >= 2) {
        r.mode = Mode::Crash;
        r.target = parts[1].toLong(&ok);
    } else if (parts[0] == "fail" && parts.size() >= 3) {
        r.mode = Mode::Fail;
        r.target = parts[1].toLong(&ok);
        r.code = codeNamed(parts[2]);
        ok = ok && r.code != 0;
        next = 3;
    } else {
        return std::nullopt;
    }
    if (ok && parts.size() > next && !parts[next].isEmpty()) {
        r.kind = kindNamed(parts[next]);
        ok = r.kind.has_value();
    }
    // The text may hold colons of its own (a drive).
    if (parts.size() > next + 1)
        r.text = QString::fromUtf8(parts.mid(next + 1).join(':'));
    if (!ok || r.target < 1)
        return std::nullopt;
    return r;
}

// Installs the hook as `spec` says: rules apart by ";", each counting its
// own calls. False (and nothing installed) when it is not understood; an
// empty spec removes the hook.
inline bool install(const QByteArray &spec)
{
    State s;
    if (spec.isEmpty()) {
        state() = s;
        StorageFaults::setHook(nullptr);
        return true;
    }
    for (const QByteArray &part : spec.split(';')) {
        const auto r = rule(part);
        if (!r)
            return false;
        s.rules.push_back(*r);
    }
    s.mode = s.rules.front().mode;
    state() = s;
    StorageFaults::setHook(answer);
    return true;
}

} // namespace FaultHook
