// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/codeserreur.h"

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

    // Numbers of the failures that the store itself detects (store/codeserreur.h);
    // the engine's own failures carry SQLite's result code.
    enum : int {
        AucunEnregistrement = CodeErreur::AucunEnregistrement,
        FichierIntrouvable = CodeErreur::FichierIntrouvable,
        FormatInconnu = CodeErreur::FormatInconnu,
        EnregistrementDisparu = CodeErreur::EnregistrementDisparu,
        LectureSeule = CodeErreur::LectureSeule,
        DateInvalide = CodeErreur::DateInvalide,
    };

private:
    int m_numero;
    QString m_description;
    QByteArray m_utf8;
};
