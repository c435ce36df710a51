// SPDX-License-Identifier: GPL-3.0-or-later
// xol-base: creates a new appointment book.
//   xol-base FICHIER                 an empty book
//   xol-base --exemple N FICHIER     a book of N sample appointments around today
//   xol-base --help                  the usage, in French
// It never overwrites an existing file.
#include "store/creation.h"
#include "store/horloge.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <cstdio>

namespace {

const char *const Usage = "usage : xol-base [--exemple N] FICHIER\n";

const char *const Aide =
    "Crée le carnet de rendez-vous FICHIER ; un fichier qui existe déjà n'est jamais écrasé.\n"
    "\n"
    "  xol-base FICHIER                un carnet vide.\n"
    "  xol-base --exemple N FICHIER    un carnet de N rendez-vous d'exemple autour d'aujourd'hui.\n"
    "  xol-base --help                 cette aide.\n"
    "\n"
    "Logiciel libre sous licence GNU GPL, version 3 ou ultérieure (GPL-3.0-or-later).\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 1 && (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        std::printf("%s%s", Usage, Aide);
        return 0;
    }
    int exemples = 0;
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--exemple")) {
        bool ok = false;
        exemples = arguments[1].toInt(&ok);
        if (!ok || exemples < 0) {
            std::fprintf(stderr, "xol-base : nombre de rendez-vous invalide : %s\n", qPrintable(arguments[1]));
            return 2;
        }
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1 || arguments[0].startsWith(QLatin1String("--"))) {
        std::fputs(Usage, stderr);
        return 2;
    }
    QString message;
    if (!creerCarnet(arguments[0], exemples, Horloge::aujourdhui(), &message)) {
        std::fprintf(stderr, "xol-base : %s\n", qPrintable(message));
        return 1;
    }
    return 0;
}
