// xol-base: creates a new appointment book.
//   xol-base FICHIER                 an empty book
//   xol-base --exemple N FICHIER     a book of N sample appointments around today
// It never overwrites an existing file.
#include "store/creation.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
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
        std::fprintf(stderr, "usage : xol-base [--exemple N] FICHIER\n");
        return 2;
    }
    QString message;
    if (!creerCarnet(arguments[0], exemples, QDate::currentDate(), &message)) {
        std::fprintf(stderr, "xol-base : %s\n", qPrintable(message));
        return 1;
    }
    return 0;
}
