// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an iCalendar file from anywhere: never crashes; either the whole
// file is read or an Erreur names what is wrong, and every appointment handed
// out has a real day, a time and an identity.
#include "ical/lectureical.h"
#include "store/erreur.h"

#include <QFile>
#include <QTemporaryFile>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    static QTemporaryFile *fichier = [] {
        auto *f = new QTemporaryFile;
        if (!f->open())
            std::abort();
        return f;
    }();
    fichier->resize(0);
    fichier->seek(0);
    fichier->write(reinterpret_cast<const char *>(donnees), qint64(taille));
    fichier->flush();

    LectureIcal lecture(QDate(2027, 6, 30));
    try {
        lecture.lire(fichier->fileName(), [](const RendezVousIcal &r) {
            if (!r.jour.isValid() || !r.heure.isValid() || r.uid.isEmpty())
                std::abort();
        });
    } catch (const Erreur &e) {
        if (e.description().isEmpty())
            std::abort();
    }
    return 0;
}
