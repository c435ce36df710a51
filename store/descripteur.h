// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <cerrno>
#include <unistd.h>
#include <utility>

// A file descriptor of the system with one owner: closed when it goes, or by
// fermer(), which says whether the close itself failed (a network file system
// tells a failed write only then).
class Descripteur
{
public:
    explicit Descripteur(int fd = -1) : m_fd(fd) {}
    ~Descripteur() { fermer(); }
    Descripteur(const Descripteur &) = delete;
    Descripteur &operator=(const Descripteur &) = delete;

    int get() const { return m_fd; }
    bool valide() const { return m_fd >= 0; }
    // 0, or the system's error number.
    int fermer()
    {
        if (m_fd < 0)
            return 0;
        return ::close(std::exchange(m_fd, -1)) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Every byte written, past interruptions and short writes: 0, or the system's
// error number (a write that takes nothing is a full disk).
inline int ecrireEntier(int fd, const char *donnees, qint64 taille)
{
    for (qint64 fait = 0; fait < taille;) {
        const ssize_t n = ::write(fd, donnees + fait, size_t(taille - fait));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        fait += n;
    }
    return 0;
}
