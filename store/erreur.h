// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>

// A failure of the appointment book or of a date, carried to the handler that
// reports it with its own code ("E25  ", number, blank, description).
class Erreur : public std::exception
{
public:
    Erreur(int numero, QString description)
        : m_numero(numero), m_description(std::move(description)),
          m_utf8(m_description.toUtf8())
    {
    }

    int numero() const { return m_numero; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // Numbers of the failures that the store itself detects; the engine's own
    // failures carry SQLite's result code (5 busy, 8 read-only, 19 refused...).
    enum : int {
        AucunEnregistrement = 3021,
        FichierIntrouvable = 3024,
        FormatInconnu = 3343,
        EnregistrementDisparu = 3167,
        LectureSeule = 3027,  // the appointments may be read, not changed
        DateInvalide = 13,
    };

private:
    int m_numero;
    QString m_description;
    QByteArray m_utf8;
};
