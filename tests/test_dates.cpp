// SPDX-License-Identifier: GPL-3.0-or-later
// Date texts: reading day first with the two-digit-year rule, the French long
// date, TitreJour, the serial day number and the fixed formats.
#include "store/datetexte.h"
#include "store/horloge.h"
#include "tests/horlogetest.h"

#include <QTest>

// Checks the conversions between typed text, dates and day numbers, then the program's adjustable
// clock. Most tests are table driven: Qt Test runs the function ending in _data first, then the
// test of the same name once per row. The conversions are called directly, with no window or book.
// The clock is state shared by the whole process, so the test that changes it also restores it.
class TestDates : public QObject
{
    Q_OBJECT

private slots:
    void lireDateDeuxChiffres_data();
    void lireDateDeuxChiffres();
    void lireDateRefuseCeQuiNEstPasUnJour_data();
    void lireDateRefuseCeQuiNEstPasUnJour();
    void titreJourCapitaliseSeulementLaPremiereLettre_data();
    void titreJourCapitaliseSeulementLaPremiereLettre();
    void jjmmaaRelitLeMemeJour_data();
    void jjmmaaRelitLeMemeJour();
    void numeroSerieCompteLesJours();
    void formatsDesChamps_data();
    void formatsDesChamps();
    void horlogeDecaleeRevientALaDateReelle();
};

// The two-digit rule turns between 68 and 69: 00 to 68 give 2000 to 2068, and 69 to 99 give 1969
// to 1999. Commas work like slashes, a day or month may have one digit, and a four-digit year is
// taken as it is.
void TestDates::lireDateDeuxChiffres_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QDate>("attendue");
    QTest::newRow("01/01/00") << "01/01/00" << QDate(2000, 1, 1);
    QTest::newRow("31/12/29") << "31/12/29" << QDate(2029, 12, 31);
    QTest::newRow("01/01/99") << "01/01/99" << QDate(1999, 1, 1);
    QTest::newRow("01/01/30, no longer 1930") << "01/01/30" << QDate(2030, 1, 1);
    QTest::newRow("15/12/30") << "15/12/30" << QDate(2030, 12, 15);
    QTest::newRow("01/01/45") << "01/01/45" << QDate(2045, 1, 1);
    QTest::newRow("31/12/68, the last") << "31/12/68" << QDate(2068, 12, 31);
    QTest::newRow("01/01/69, the first") << "01/01/69" << QDate(1969, 1, 1);
    QTest::newRow("31/12/98") << "31/12/98" << QDate(1998, 12, 31);
    QTest::newRow("virgules") << "24,07,99" << QDate(1999, 7, 24);
    QTest::newRow("sans zéros") << "15/3/00" << QDate(2000, 3, 15);
    QTest::newRow("quatre chiffres") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("29 février bissextile") << "29/02/00" << QDate(2000, 2, 29);
}

void TestDates::lireDateDeuxChiffres()
{
    QFETCH(QString, texte);
    QFETCH(QDate, attendue);
    const auto lue = LireDate(texte);
    QVERIFY2(lue.has_value(), qPrintable(texte));
    QCOMPARE(*lue, attendue);
}

// Refused texts are of two kinds: well-formed ones naming a day that does not exist, such as
// 29/02/01 in a common year, and malformed ones, such as a three-digit year or dashes as
// separators.
void TestDates::lireDateRefuseCeQuiNEstPasUnJour_data()
{
    QTest::addColumn<QString>("texte");
    QTest::newRow("31 avril") << "31/04/99";
    QTest::newRow("30 février") << "30/02/00";
    QTest::newRow("29 février 2001") << "29/02/01";
    QTest::newRow("zéros") << "00/00/00";
    QTest::newRow("mois 0") << "15/0/00";
    QTest::newRow("vide") << "";
    QTest::newRow("cases vides") << "//";
    QTest::newRow("lettres") << "ab/cd/ef";
    QTest::newRow("année à trois chiffres") << "01/01/999";
    QTest::newRow("tiret") << "01-01-00";
}

void TestDates::lireDateRefuseCeQuiNEstPasUnJour()
{
    QFETCH(QString, texte);
    QVERIFY2(!LireDate(texte).has_value(), qPrintable(texte));
    // The format gives such a text back unchanged, for the book to refuse.
    QCOMPARE(FormatDateCourte(texte), texte);
}

void TestDates::titreJourCapitaliseSeulementLaPremiereLettre_data()
{
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QString>("longue");
    QTest::addColumn<QString>("titre");
    QTest::newRow("samedi") << QDate(1999, 7, 24) << "samedi 24 juillet 1999" << "Samedi 24 juillet 1999";
    QTest::newRow("dimanche") << QDate(2026, 12, 13) << "dimanche 13 décembre 2026" << "Dimanche 13 décembre 2026";
    QTest::newRow("mercredi") << QDate(2000, 3, 1) << "mercredi 1 mars 2000" << "Mercredi 1 mars 2000";
    QTest::newRow("août") << QDate(2001, 8, 15) << "mercredi 15 août 2001" << "Mercredi 15 août 2001";
}

// The title differs from the long date in its first letter alone: "samedi 24 juillet 1999" becomes
// "Samedi 24 juillet 1999", with the month still in lower case.
void TestDates::titreJourCapitaliseSeulementLaPremiereLettre()
{
    QFETCH(QDate, jour);
    QFETCH(QString, longue);
    QFETCH(QString, titre);
    // Whatever the process's locale, the texts are French.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(DateLongue(jour), longue);
    QCOMPARE(TitreJour(jour), titre);
    QLocale::setDefault(QLocale::c());
}

void TestDates::jjmmaaRelitLeMemeJour_data()
{
    QTest::addColumn<QDate>("jour");
    QTest::newRow("2000") << QDate(2000, 1, 1);
    QTest::newRow("2029") << QDate(2029, 12, 31);
    QTest::newRow("1999") << QDate(1999, 12, 31);
    QTest::newRow("1969") << QDate(1969, 1, 1);
    QTest::newRow("2030") << QDate(2030, 12, 15);
    QTest::newRow("2068") << QDate(2068, 12, 31);
    QTest::newRow("aujourd'hui") << QDate(2026, 12, 13);
}

// For 15 December 2030 the text is "15,12,30": eight characters with a comma at index 2, read back
// as the same day. This can hold only for years 1969 to 2068, the span two digits can name, and
// the rows stay inside it.
void TestDates::jjmmaaRelitLeMemeJour()
{
    QFETCH(QDate, jour);
    const QString texte = FormatJJMMAA(jour, QLatin1Char(','));
    QCOMPARE(texte.size(), 8);
    QCOMPARE(texte.at(2), QLatin1Char(','));
    const auto relu = LireDate(texte);
    QVERIFY(relu);
    QCOMPARE(*relu, jour);
    QCOMPARE(FormatJJMMAA(jour), QString(texte).replace(QLatin1Char(','), QLatin1Char('/')));
}

void TestDates::numeroSerieCompteLesJours()
{
    const QDate debut(1999, 12, 31);
    // Serial numbers are compared by difference, so the test does not depend on where the count
    // starts.
    QCOMPARE(NumeroSerie(debut.addDays(1)) - NumeroSerie(debut), 1);
    // 2000 is a leap year, so 29 February lies between these days and the difference is 2.
    QCOMPARE(NumeroSerie(QDate(2000, 3, 1)) - NumeroSerie(QDate(2000, 2, 28)), 2);
    QVERIFY(NumeroSerie(QDate(1999, 1, 1)) < NumeroSerie(QDate(2000, 1, 1)));
    QCOMPARE(DateDeNumero(NumeroSerie(QDate(2026, 12, 13))), QDate(2026, 12, 13));
}

void TestDates::formatsDesChamps_data()
{
    QTest::addColumn<QString>("entree");
    QTest::addColumn<QString>("heure");
    QTest::newRow("14:30:00") << "14:30:00" << "14:30:00";
    QTest::newRow("un chiffre") << "9:5:00" << "09:05:00";
    QTest::newRow("sans secondes") << "23:59" << "23:59:00";
    QTest::newRow("24 h") << "24:00:00" << "24:00:00";
    QTest::newRow("cases vides") << "::00" << "::00";
    QTest::newRow("lettre") << "1a:00:00" << "1a:00:00";
}

// Fields are padded to two digits and missing seconds become 00: "9:5:00" gives "09:05:00" and
// "23:59" gives "23:59:00". A text that is no valid time, such as "1a:00:00", comes back
// unchanged.
void TestDates::formatsDesChamps()
{
    QFETCH(QString, entree);
    QFETCH(QString, heure);
    QCOMPARE(FormatHeure(entree), heure);
}

void TestDates::horlogeDecaleeRevientALaDateReelle()
{
    HorlogeTest::fixerDateReelle(QDate(2026, 12, 13));
    QCOMPARE(Horloge::aujourdhui(), QDate(2026, 12, 13));
    // Read day first, this is 1 February 2003. It shifts the program's date on top of the fixed
    // real one.
    QVERIFY(Horloge::reglerTexte(QStringLiteral("01,02,03")));
    QCOMPARE(Horloge::aujourdhui(), QDate(2003, 2, 1));
    QVERIFY(Horloge::estDecalee());
    // 31 February is refused, and the earlier shift stays in force.
    QVERIFY(!Horloge::reglerTexte(QStringLiteral("31,02,03")));
    QCOMPARE(Horloge::aujourdhui(), QDate(2003, 2, 1));
    Horloge::retablir();
    QCOMPARE(Horloge::aujourdhui(), QDate(2026, 12, 13));
    QVERIFY(!Horloge::estDecalee());
    // A null date lifts the fixed day, so the clock follows the system again.
    HorlogeTest::fixerDateReelle(QDate());
    QCOMPARE(Horloge::dateReelle(), QDate::currentDate());
}

// No widget is used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestDates)
#include "test_dates.moc"
