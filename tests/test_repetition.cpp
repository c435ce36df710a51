// SPDX-License-Identifier: GPL-3.0-or-later
// The occurrences of a repeating appointment, as libical's iterator makes
// them from the rule, read as the book's local days and times. The suite runs
// twice, in Paris and in New York: a zoned series keeps its own wall time.
#include "serie/reglerepetition.h"
#include "serie/repetition.h"
#include "store/erreur.h"

#include <algorithm>
#include <functional>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <memory>

namespace {

// An expected occurrence: "L:2027-01-05 09:00" a wall time of the book,
// "U:2027-03-16T08:30:00Z" a moment (shown at the book's own local time),
// "J:2027-03-01" a whole day.
QString attendue(const QString &texte)
{
    // The two-letter prefix picks the reading. "U:2027-03-16T08:30:00Z" becomes "2027-03-16 09:30"
    // when the suite runs in Paris and "2027-03-16 04:30" when it runs in New York, so one row
    // serves both runs.
    if (texte.startsWith(QLatin1String("U:"))) {
        QDateTime utc = QDateTime::fromString(texte.mid(2), Qt::ISODate);
        utc.setTimeSpec(Qt::UTC);
        return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    // Wall times and whole days need no conversion: with the prefix cut off they already have the
    // form texte() writes, so the two sides compare as plain strings.
    return texte.mid(2);
}

// Writes an occurrence in the form attendue() gives. A null heure marks a whole day; midnight is a
// valid QTime and still prints "00:00". Seconds are dropped, so a test that depends on them has to
// look at original instead.
QString texte(const Repetition::Occurrence &o)
{
    return o.heure.isNull() ? o.jour.toString(Qt::ISODate)
                            : o.jour.toString(Qt::ISODate) + QLatin1Char(' ') + o.heure.toString(QStringLiteral("HH:mm"));
}

QStringList textes(const QList<Repetition::Occurrence> &occurrences)
{
    QStringList t;
    for (const auto &o : occurrences)
        t << texte(o);
    return t;
}

// Runs travail on a thread of its own: false when it has not ended within
// the deadline (the thread is then left running, and the suite fails).
bool finitAvant(int ms, const std::function<void()> &travail)
{
    // The thread object is deleted only once wait() has seen it end, because destroying a QThread
    // that still runs aborts the program. A successful wait also means that what travail wrote can
    // be read by the caller without a lock.
    auto *fil = QThread::create(travail);
    fil->start();
    if (!fil->wait(QDeadlineTimer(ms)))
        return false;
    delete fil;
    return true;
}

// A rule with no zone, exclusion or addition set: its times float, so they read the same in both
// runs of the suite. Tests that need more fill in the other fields afterwards.
Repetition::Regle regleDe(const QByteArray &rrule, const QDate &jour, const QTime &heure = QTime(9, 0))
{
    Repetition::Regle r;
    r.rrule = rrule;
    r.jour = jour;
    r.heure = heure;
    return r;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row, so the two names must stay in step.
class TestRepetition : public QObject
{
    Q_OBJECT

private slots:
    void occurrencesDeLaRegle_data();
    void occurrencesDeLaRegle();
    void heureGardeeDansSonFuseau();
    void plusQueQuotidiennePlafonnee();
    void regleIllisibleRefusee_data();
    void regleIllisibleRefusee();
    void exclusionLueALHeureDuCarnet_data();
    void exclusionLueALHeureDuCarnet();
    void regleSansOccurrence_data();
    void regleSansOccurrence();
    void sansOccurrenceDonneLaPremiereSeule_data();
    void sansOccurrenceDonneLaPremiereSeule();
    void plafonneeGardeAujourdhuiEtLaSuite_data();
    void plafonneeGardeAujourdhuiEtLaSuite();
    void exclusionsEtAjoutsNombreux();
    void regleRelueTelleQuelle_data();
    void regleRelueTelleQuelle();
    void regleDeplaceeAvecSonPremierJour_data();
    void regleDeplaceeAvecSonPremierJour();
    void regleFinieEtReprise();
};

void TestRepetition::occurrencesDeLaRegle_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<QString>("debut");   // "2027-01-05 09:00", or a day alone
    QTest::addColumn<QString>("fuseau");
    QTest::addColumn<QByteArray>("exdate");
    QTest::addColumn<QByteArray>("rdate");
    // The range asked for, both ends included: the row of working days ends on 13 January and
    // expects an occurrence on that day.
    QTest::addColumn<QDate>("du");
    QTest::addColumn<QDate>("au");
    QTest::addColumn<QStringList>("occurrences");
    const QDate d(2027, 1, 1), f(2027, 12, 31);
    QTest::newRow("chaque jour, 3 fois") << QByteArray("FREQ=DAILY;COUNT=3") << "2027-01-05 09:00" << "" << QByteArray()
                                         << QByteArray() << d << f
                                         << QStringList{"L:2027-01-05 09:00", "L:2027-01-06 09:00", "L:2027-01-07 09:00"};
    // 8 January 2027 is a Friday, so the series steps over the 9th and 10th and goes on with
    // Monday the 11th.
    QTest::newRow("jours ouvrables") << QByteArray("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR") << "2027-01-08 08:15" << ""
                                     << QByteArray() << QByteArray() << d << QDate(2027, 1, 13)
                                     << QStringList{"L:2027-01-08 08:15", "L:2027-01-11 08:15", "L:2027-01-12 08:15",
                                                    "L:2027-01-13 08:15"};
    QTest::newRow("mardi et jeudi") << QByteArray("FREQ=WEEKLY;BYDAY=TU,TH") << "2027-01-05 18:00" << "" << QByteArray()
                                    << QByteArray() << d << QDate(2027, 1, 14)
                                    << QStringList{"L:2027-01-05 18:00", "L:2027-01-07 18:00", "L:2027-01-12 18:00",
                                                   "L:2027-01-14 18:00"};
    // The two weeks are counted from the first day: 5 January, 19 January, 2 February. The next
    // one, 16 February, lies after the end of the range.
    QTest::newRow("toutes les deux semaines") << QByteArray("FREQ=WEEKLY;INTERVAL=2") << "2027-01-05 10:00" << ""
                                              << QByteArray() << QByteArray() << d << QDate(2027, 2, 10)
                                              << QStringList{"L:2027-01-05 10:00", "L:2027-01-19 10:00",
                                                             "L:2027-02-02 10:00"};
    // Months without a 31st have no occurrence.
    QTest::newRow("chaque mois le 31") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=31") << "2027-01-31 09:00" << ""
                                       << QByteArray() << QByteArray() << d << QDate(2027, 7, 31)
                                       << QStringList{"L:2027-01-31 09:00", "L:2027-03-31 09:00", "L:2027-05-31 09:00",
                                                      "L:2027-07-31 09:00"};
    QTest::newRow("troisième mardi") << QByteArray("FREQ=MONTHLY;BYDAY=3TU") << "2027-01-19 14:00" << "" << QByteArray()
                                     << QByteArray() << d << QDate(2027, 3, 31)
                                     << QStringList{"L:2027-01-19 14:00", "L:2027-02-16 14:00", "L:2027-03-16 14:00"};
    QTest::newRow("dernier vendredi") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR") << "2027-01-29 16:00" << ""
                                      << QByteArray() << QByteArray() << d << QDate(2027, 3, 31)
                                      << QStringList{"L:2027-01-29 16:00", "L:2027-02-26 16:00", "L:2027-03-26 16:00"};
    // BYSETPOS=-1 takes the last of the weekdays gathered for a month. January 2027 ends on a
    // Sunday, which gives Friday the 29th; March ends on a Wednesday, which gives the 31st itself.
    QTest::newRow("dernier jour ouvrable (BYSETPOS)")
        << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1") << "2027-01-29 17:00" << "" << QByteArray()
        << QByteArray() << d << QDate(2027, 3, 31)
        << QStringList{"L:2027-01-29 17:00", "L:2027-02-26 17:00", "L:2027-03-31 17:00"};
    // A negative day counts back from the end of the month, so February gives its 28th where
    // BYMONTHDAY=31 would give nothing.
    QTest::newRow("dernier jour du mois") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1") << "2027-01-31 12:00" << ""
                                          << QByteArray() << QByteArray() << d << QDate(2027, 3, 31)
                                          << QStringList{"L:2027-01-31 12:00", "L:2027-02-28 12:00",
                                                         "L:2027-03-31 12:00"};
    // With no BYMONTH or BYMONTHDAY, the date comes from the first day. Years without a 29
    // February are skipped and not moved to the 28th or to 1 March, hence the steps of four years.
    QTest::newRow("29 février") << QByteArray("FREQ=YEARLY") << "2028-02-29" << "" << QByteArray() << QByteArray()
                                << QDate(2028, 1, 1) << QDate(2036, 12, 31)
                                << QStringList{"J:2028-02-29", "J:2032-02-29", "J:2036-02-29"};
    // UNTIL is inclusive: the occurrence of 7 January at 09:00 falls exactly on the limit and is
    // kept.
    QTest::newRow("jusqu'au") << QByteArray("FREQ=DAILY;UNTIL=20270107T090000") << "2027-01-05 09:00" << ""
                              << QByteArray() << QByteArray() << d << f
                              << QStringList{"L:2027-01-05 09:00", "L:2027-01-06 09:00", "L:2027-01-07 09:00"};
    // The first occurrence always counts, even with an end before it.
    QTest::newRow("fin avant le début") << QByteArray("FREQ=DAILY;UNTIL=20270101T090000") << "2027-01-05 09:00" << ""
                                        << QByteArray() << QByteArray() << d << f
                                        << QStringList{"L:2027-01-05 09:00"};
    // An excluded occurrence still uses up one of the COUNT. The four are the 5th, 6th, 7th and
    // 8th; taking out the 6th leaves three, and no 9th is made to replace it.
    QTest::newRow("une exclue") << QByteArray("FREQ=DAILY;COUNT=4") << "2027-01-05 09:00" << ""
                                << QByteArray("20270106T090000") << QByteArray() << d << f
                                << QStringList{"L:2027-01-05 09:00", "L:2027-01-07 09:00", "L:2027-01-08 09:00"};
    // An added date comes on top of the COUNT and takes its place in time order, here between the
    // two weekly occurrences, with its own hour.
    QTest::newRow("une ajoutée") << QByteArray("FREQ=WEEKLY;COUNT=2") << "2027-01-05 09:00" << "" << QByteArray()
                                 << QByteArray("20270110T110000") << d << f
                                 << QStringList{"L:2027-01-05 09:00", "L:2027-01-10 11:00", "L:2027-01-12 09:00"};
    QTest::newRow("journée entière") << QByteArray("FREQ=YEARLY;COUNT=2") << "2027-03-01" << "" << QByteArray()
                                     << QByteArray() << d << QDate(2028, 12, 31)
                                     << QStringList{"J:2027-03-01", "J:2028-03-01"};
    // 09:30 in Paris, across both changes of 2027 (28 March, 31 October).
    QTest::newRow("Paris au printemps") << QByteArray("FREQ=WEEKLY") << "2027-03-16 09:30" << "Europe/Paris"
                                        << QByteArray() << QByteArray() << QDate(2027, 3, 15) << QDate(2027, 4, 6)
                                        << QStringList{"U:2027-03-16T08:30:00Z", "U:2027-03-23T08:30:00Z",
                                                       "U:2027-03-30T07:30:00Z", "U:2027-04-06T07:30:00Z"};
    // The wall time stays at 09:30 while the offset changes: 07:30 UTC on 19 and 26 October at
    // UTC+2, then 08:30 UTC on 2 November at UTC+1.
    QTest::newRow("Paris à l'automne") << QByteArray("FREQ=WEEKLY") << "2027-10-19 09:30" << "Europe/Paris"
                                       << QByteArray() << QByteArray() << QDate(2027, 10, 18) << QDate(2027, 11, 3)
                                       << QStringList{"U:2027-10-19T07:30:00Z", "U:2027-10-26T07:30:00Z",
                                                      "U:2027-11-02T08:30:00Z"};
    // 02:30 does not exist on 28 March in Paris: read with the offset before
    // the gap, 03:30 on the clocks.
    QTest::newRow("heure sautée") << QByteArray("FREQ=DAILY") << "2027-03-27 02:30" << "Europe/Paris" << QByteArray()
                                  << QByteArray() << QDate(2027, 3, 26) << QDate(2027, 3, 29)
                                  << QStringList{"U:2027-03-27T01:30:00Z", "U:2027-03-28T01:30:00Z",
                                                 "U:2027-03-29T00:30:00Z", "U:2027-03-30T00:30:00Z"};
    // 02:30 happens twice on 31 October: the first.
    QTest::newRow("heure doublée") << QByteArray("FREQ=DAILY") << "2027-10-30 02:30" << "Europe/Paris" << QByteArray()
                                   << QByteArray() << QDate(2027, 10, 29) << QDate(2027, 11, 1)
                                   << QStringList{"U:2027-10-30T00:30:00Z", "U:2027-10-31T00:30:00Z",
                                                  "U:2027-11-01T01:30:00Z", "U:2027-11-02T01:30:00Z"};
    // An exclusion given in UTC is matched by its moment. 08:30 UTC on 6 January is 09:30 in
    // Paris, so it removes the second occurrence although the two texts differ.
    QTest::newRow("exclue en UTC") << QByteArray("FREQ=DAILY;COUNT=3") << "2027-01-05 09:30" << "Europe/Paris"
                                   << QByteArray("20270106T083000Z") << QByteArray() << d << f
                                   << QStringList{"U:2027-01-05T08:30:00Z", "U:2027-01-07T08:30:00Z"};
}

void TestRepetition::occurrencesDeLaRegle()
{
    QFETCH(QByteArray, rrule);
    QFETCH(QString, debut);
    QFETCH(QString, fuseau);
    QFETCH(QByteArray, exdate);
    QFETCH(QByteArray, rdate);
    QFETCH(QDate, du);
    QFETCH(QDate, au);
    QFETCH(QStringList, occurrences);
    Repetition::Regle regle;
    regle.rrule = rrule;
    regle.jour = QDate::fromString(debut.left(10), Qt::ISODate);
    // A start of ten characters is a day alone. The hour then stays null, which is what makes the
    // series one of whole days.
    if (debut.size() > 10)
        regle.heure = QTime::fromString(debut.mid(11), QStringLiteral("HH:mm"));
    regle.fuseau = fuseau;
    // An empty column means no exclusion at all, so nothing is put in the list; an empty entry
    // would be a different input.
    if (!exdate.isEmpty())
        regle.exdates << exdate;
    if (!rdate.isEmpty())
        regle.rdates << rdate;
    Repetition repetition(regle);
    // Moments are listed beyond the range: those of its days in this book's zone count.
    QStringList attendues;
    // The range filter needs the local day. In the row of the skipped hour, 00:30 UTC on 30 March
    // is 02:30 on the 30th in Paris, past the end of the range, but 20:30 on the 29th in New York,
    // inside it. The row therefore lists it and this loop decides.
    for (const QString &o : std::as_const(occurrences)) {
        const QString a = attendue(o);
        const QDate jour = QDate::fromString(a.left(10), Qt::ISODate);
        if (jour >= du && jour <= au)
            attendues << a;
    }
    // The limit of 1000 is far above the length of these lists, so the flag checked next must stay
    // down. tronquee() speaks of the latest call to occurrences() and has to be read before the
    // next one.
    QCOMPARE(textes(repetition.occurrences(du, au, 1000)), attendues);
    QVERIFY(!repetition.tronquee());
    // From the second occurrence's day on, as when the horizon moves: the same,
    // less the first (the iterator then starts late).
    if (attendues.size() >= 3) {
        // COUNT must still be counted from the true first occurrence. For FREQ=DAILY;COUNT=3 from
        // 5 January, asking from the 6th has to give the 6th and 7th; a count begun again at the
        // 6th would add the 8th.
        const QDate second = QDate::fromString(attendues[1].left(10), Qt::ISODate);
        QCOMPARE(textes(repetition.occurrences(second, au, 1000)), attendues.mid(1));
    }
    // A cap cuts the list and says so.
    QCOMPARE(textes(repetition.occurrences(du, au, 1)), attendues.mid(0, 1));
    // Filling the limit exactly is not a cut. The series whose end precedes its start has one
    // occurrence, so with a limit of 1 it comes back whole and the flag stays false.
    QCOMPARE(repetition.tronquee(), attendues.size() > 1);
}

void TestRepetition::heureGardeeDansSonFuseau()
{
    Repetition::Regle regle;
    regle.rrule = "FREQ=WEEKLY;BYDAY=TU";
    regle.jour = QDate(2027, 3, 16);
    regle.heure = QTime(9, 30);
    regle.fuseau = QStringLiteral("Europe/Paris");
    Repetition repetition(regle);
    const auto occurrences = repetition.occurrences(QDate(2027, 3, 1), QDate(2027, 11, 30), 1000);
    // From Tuesday 16 March to Tuesday 30 November there are 259 days, or 37 weeks, which makes 38
    // occurrences with both ends counted. The span holds the spring and autumn changes of Paris.
    QCOMPARE(occurrences.size(), 38);
    // What the rule says, in Paris: every one at 09:30 there, whatever the book's zone.
    for (const auto &o : occurrences) {
        // The original text keeps the rule's own wall time, while jour and heure hold the same
        // moment in the book's zone. In New York, 16 March has heure at 04:30 and an original that
        // still ends in T093000.
        QVERIFY2(o.original.endsWith("T093000"), o.original.constData());
        // Going back from the book's local time to Paris checks the conversion by the reverse
        // path. The weekday is checked as well, since an error of whole days would leave the time
        // right; 2 is Tuesday in Qt.
        const QDateTime ici(o.jour, o.heure, Qt::LocalTime);
        const QDateTime aParis = ici.toTimeZone(QTimeZone("Europe/Paris"));
        QCOMPARE(aParis.time(), QTime(9, 30));
        QCOMPARE(aParis.date().dayOfWeek(), 2);
    }
}

void TestRepetition::plusQueQuotidiennePlafonnee()
{
    Repetition::Regle regle;
    regle.rrule = "FREQ=SECONDLY";
    regle.jour = QDate(2027, 1, 5);
    regle.heure = QTime(9, 0);
    Repetition repetition(regle);
    // Both answers come from the rule before any occurrence is made: it repeats more often than
    // daily, and it has neither COUNT nor UNTIL to end it.
    QVERIFY(repetition.plusQueQuotidienne());
    QVERIFY(!repetition.finie());
    // With no fourth argument the limit keeps the earliest occurrences. The last one kept is
    // 99,999 seconds after 09:00, that is 27 h 46 min 39 s later: 12:46:39 the next day.
    const auto occurrences = repetition.occurrences(QDate(2027, 1, 1), QDate(2029, 1, 1), 100000);
    QCOMPARE(occurrences.size(), 100000);
    QVERIFY(repetition.tronquee());
    QCOMPARE(texte(occurrences.last()), QStringLiteral("2027-01-06 12:46"));
    // One that libical would walk second by second for months is kept, and
    // makes nothing but says so; an hourly one on weekdays is made.
    regle.rrule = "FREQ=SECONDLY;BYMONTH=12";
    Repetition rare(regle);
    // The list is empty, without even the first occurrence of 5 January. The flag checked next is
    // then what tells a caller that this is a list not made, and not a series with nothing in the
    // range.
    QVERIFY(rare.occurrences(QDate(2027, 1, 1), QDate(2027, 11, 30), 10).isEmpty());
    QVERIFY(rare.tronquee());
    regle.rrule = "FREQ=HOURLY;INTERVAL=4;BYDAY=MO,TU,WE,TH,FR";
    regle.jour = QDate(2027, 1, 8);  // a Friday
    Repetition horaire(regle);
    // The step of four hours runs on through the weekend and the weekday filter only hides what
    // falls there. From Friday 09:00 the grid is 01, 05, 09, 13, 17 and 21 h, so Monday begins at
    // 01:00 and not at 09:00.
    QCOMPARE(textes(horaire.occurrences(QDate(2027, 1, 8), QDate(2027, 1, 11), 100)),
             (QStringList{"2027-01-08 09:00", "2027-01-08 13:00", "2027-01-08 17:00", "2027-01-08 21:00",
                          "2027-01-11 01:00", "2027-01-11 05:00", "2027-01-11 09:00", "2027-01-11 13:00",
                          "2027-01-11 17:00", "2027-01-11 21:00"}));
}

void TestRepetition::regleIllisibleRefusee_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<QString>("fuseau");
    QTest::addColumn<QByteArray>("exdate");
    QTest::newRow("fréquence inconnue") << QByteArray("FREQ=PARFOIS") << "" << QByteArray();
    QTest::newRow("vide") << QByteArray() << "" << QByteArray();
    QTest::newRow("fuseau inconnu") << QByteArray("FREQ=DAILY") << "Europe/Atlantide" << QByteArray();
    // A word a POSIX rule would read as a zone at UTC, not a zone's name.
    QTest::newRow("nom qui n'est pas un fuseau") << QByteArray("FREQ=DAILY") << "Eastern" << QByteArray();
    // The exclusions are read when the series is built, so a bad one is refused there even though
    // the rule itself is valid.
    QTest::newRow("exclusion illisible") << QByteArray("FREQ=DAILY") << "" << QByteArray("demain");
}

void TestRepetition::regleIllisibleRefusee()
{
    QFETCH(QByteArray, rrule);
    QFETCH(QString, fuseau);
    QFETCH(QByteArray, exdate);
    Repetition::Regle regle;
    regle.rrule = rrule;
    regle.jour = QDate(2027, 1, 5);
    regle.heure = QTime(9, 0);
    regle.fuseau = fuseau;
    if (!exdate.isEmpty())
        regle.exdates << exdate;
    // The refusal has to come from the constructor, before any occurrence is asked for. Getting
    // past it is the failure, and an exception of another type is not caught here, so it fails the
    // test too.
    try {
        Repetition repetition(regle);
        QFAIL("a rule that cannot be read was taken");
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), Repetition::RegleIllisible);
        // Only the beginning of the message is compared, which leaves room for details after it;
        // the number is what tells this error from others.
        QVERIFY2(e.description().startsWith(QStringLiteral("règle de répétition illisible")),
                 qPrintable(e.description()));
    }
}

// An EXDATE's wall time is read as the book's local time: one its clocks
// skip (the spring-forward hour) is no moment, and the rule is refused;
// those around it, the hour that happens twice and whole days are taken.
void TestRepetition::exclusionLueALHeureDuCarnet_data()
{
    // The same text can be a moment in one zone and not in the other, so a row holds one expected
    // answer for each of the two runs.
    QTest::addColumn<QByteArray>("exdate");
    QTest::addColumn<bool>("refuseeAParis");
    QTest::addColumn<bool>("refuseeANewYork");
    QTest::newRow("heure sautée à Paris") << QByteArray("20270328T023000") << true << false;
    // These rows fix the edges of the gap to the second: 01:59:59 is the last time before it,
    // 02:00:00 is already skipped, and 03:00:00 is the first time after it.
    QTest::newRow("début de l'heure sautée à Paris") << QByteArray("20270328T020000") << true << false;
    QTest::newRow("juste avant le saut à Paris") << QByteArray("20270328T015959") << false << false;
    QTest::newRow("après le saut à Paris") << QByteArray("20270328T030000") << false << false;
    QTest::newRow("heure sautée à New York") << QByteArray("20270314T023000") << false << true;
    QTest::newRow("lendemain du saut à New York") << QByteArray("20270315T023000") << false << false;
    QTest::newRow("heure vécue deux fois") << QByteArray("20271031T023000") << false << false;
    // A day without a time has no hour to fall in the gap, so the day of the change itself is
    // accepted.
    QTest::newRow("jour entier du saut") << QByteArray("20270328") << false << false;
    // One unreadable entry refuses the whole list, and the rule with it; the valid 27 March beside
    // it is not kept on its own.
    QTest::newRow("liste avec une heure sautée") << QByteArray("20270327T090000,20270328T023000") << true << false;
    QTest::newRow("jour impossible") << QByteArray("20270230") << true << true;
    // The time must lie between 00:00:00 and 23:59:59. 24:00:00 is not taken as the next midnight,
    // nor second 60 in the row below as a leap second.
    QTest::newRow("heure impossible") << QByteArray("20270105T240000") << true << true;
    QTest::newRow("seconde impossible") << QByteArray("20270105T235960") << true << true;
    // QDate has no year 0, so this date cannot be held, whatever its month and day.
    QTest::newRow("année zéro") << QByteArray("00000105T090000") << true << true;
    QTest::newRow("lettre parmi les chiffres") << QByteArray("2027010aT090000") << true << true;
    QTest::newRow("sans T") << QByteArray("20270105 090000") << true << true;
}

void TestRepetition::exclusionLueALHeureDuCarnet()
{
    QFETCH(QByteArray, exdate);
    QFETCH(bool, refuseeAParis);
    QFETCH(bool, refuseeANewYork);
    const QByteArray fuseau = QTimeZone::systemTimeZoneId();
    // The table knows two zones only. Anywhere else the test fails with the zone's name, where the
    // choice below would silently use the New York column.
    QVERIFY2(fuseau == "Europe/Paris" || fuseau == "America/New_York", fuseau.constData());
    const bool refusee = fuseau == "Europe/Paris" ? refuseeAParis : refuseeANewYork;
    Repetition::Regle regle = regleDe("FREQ=DAILY", QDate(2027, 1, 5));
    regle.exdates << exdate;
    // The result is noted and compared after the try block, so that a missing refusal and an
    // unexpected one both fail on the same line.
    bool refus = false;
    try {
        Repetition repetition(regle);
    } catch (const Erreur &e) {
        QCOMPARE(e.numero(), Repetition::RegleIllisible);
        refus = true;
    }
    QCOMPARE(refus, refusee);
}

// Rules that can have no occurrence are told from their parts alone; rules
// that have some, however rare, are not.
void TestRepetition::regleSansOccurrence_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<bool>("aucune");
    QTest::newRow("31 février chaque minute") << QByteArray("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=31") << true;
    QTest::newRow("30 février chaque année") << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30") << true;
    QTest::newRow("le 31 des mois de 30 jours")
        << QByteArray("FREQ=DAILY;BYMONTH=4,6,9,11;BYMONTHDAY=31") << true;
    // Counting back, -29 reaches 1 February in a leap year and -30 would need a thirtieth day, so
    // February has none in any year.
    QTest::newRow("-30 en février") << QByteArray("FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=-30") << true;
    QTest::newRow("jour 380 de l'année") << QByteArray("FREQ=YEARLY;BYYEARDAY=380,-370") << true;
    // Day 200 is 19 July, or 18 July in a leap year. Each part is possible alone; it is the pair
    // that has no common day.
    QTest::newRow("jour 200 en janvier") << QByteArray("FREQ=DAILY;BYYEARDAY=200;BYMONTH=1") << true;
    QTest::newRow("semaine 54") << QByteArray("FREQ=YEARLY;BYWEEKNO=54") << true;
    QTest::newRow("sixième lundi du mois") << QByteArray("FREQ=MONTHLY;BYDAY=6MO") << true;
    // A position is measured against the size of the set for one period: Monday and Tuesday make
    // two a week, so there is no third.
    QTest::newRow("BYSETPOS après le jeu") << QByteArray("FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=3") << true;
    // With no list to widen it, the set of a month is a single day, and a second position does not
    // exist.
    QTest::newRow("BYSETPOS d'un mois sans liste") << QByteArray("FREQ=MONTHLY;BYSETPOS=2") << true;
    QTest::newRow("semaine 53 en juin") << QByteArray("FREQ=YEARLY;BYWEEKNO=53;BYMONTH=6") << true;
    // Day 60 is 1 March, or 29 February in a leap year, and so cannot be a 15th. The same day 60
    // with BYMONTH=3, further down, does occur in ordinary years.
    QTest::newRow("jour 60 un 15") << QByteArray("FREQ=YEARLY;BYYEARDAY=60;BYMONTHDAY=15") << true;
    QTest::newRow("29 février") << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29") << false;
    // This date comes about once in 28 years, for example in 2044. Rarity must not be taken for
    // impossibility, or a valid series would lose its occurrences.
    QTest::newRow("29 février un lundi") << QByteArray("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO") << false;
    // Week 1 can begin in the year before: that of 2026 starts on Monday 29 December 2025. Weeks
    // therefore cannot be tied to months by their number alone.
    QTest::newRow("semaine 1 en décembre") << QByteArray("FREQ=YEARLY;BYWEEKNO=1;BYMONTH=12") << false;
    QTest::newRow("dernière semaine, dernier dimanche")
        << QByteArray("FREQ=YEARLY;BYWEEKNO=-1;BYDAY=SU;BYMONTH=12") << false;
    // One month that has the day is enough. January has a 31st, so the rule lives although April
    // has none.
    QTest::newRow("le 31 de janvier ou d'avril") << QByteArray("FREQ=DAILY;BYMONTH=1,4;BYMONTHDAY=31") << false;
    QTest::newRow("jour 366") << QByteArray("FREQ=YEARLY;BYYEARDAY=366") << false;
    QTest::newRow("jour 60 en mars") << QByteArray("FREQ=DAILY;BYYEARDAY=60;BYMONTH=3") << false;
    QTest::newRow("semaine 53") << QByteArray("FREQ=YEARLY;BYWEEKNO=53") << false;
    QTest::newRow("cinquième vendredi") << QByteArray("FREQ=MONTHLY;BYDAY=5FR") << false;
    QTest::newRow("dernier jour ouvrable") << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1") << false;
    QTest::newRow("BYSETPOS sur sept jours du mois") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=1,2,3,4,5,6,7;BYSETPOS=6")
                                                     << false;
    // A year holds at least 52 Mondays, so the 52nd is there even in the shortest case.
    QTest::newRow("BYSETPOS sur les lundis de l'année") << QByteArray("FREQ=YEARLY;BYDAY=MO;BYSETPOS=52") << false;
    // The yearly set holds one day for each chosen month, here two, and position 3 falls outside
    // it.
    QTest::newRow("BYSETPOS après les mois choisis") << QByteArray("FREQ=YEARLY;BYMONTH=1,2;BYSETPOS=3") << true;
    QTest::newRow("BYSETPOS sur les heures") << QByteArray("FREQ=DAILY;BYHOUR=9,12,15;BYSETPOS=3") << false;
    QTest::newRow("vendredi 13") << QByteArray("FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13") << false;
    QTest::newRow("chaque seconde") << QByteArray("FREQ=SECONDLY") << false;
}

void TestRepetition::regleSansOccurrence()
{
    QFETCH(QByteArray, rrule);
    QFETCH(bool, aucune);
    const QString raison = Repetition::sansOccurrence(rrule);
    // The function returns a reason in words, and an empty text when occurrences are possible. The
    // two sides must therefore differ: a dead rule needs a reason, a living one must have none,
    // and a wrong reason is printed.
    QVERIFY2(raison.isEmpty() != aucune, qPrintable(raison));
}

// libical would walk such a rule for minutes in one call, or for ever: its
// first occurrence alone, at once (bounded: a hang fails the suite).
void TestRepetition::sansOccurrenceDonneLaPremiereSeule_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::newRow("chaque minute le 31 février") << QByteArray("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=31");
    QTest::newRow("chaque jour le 30 février") << QByteArray("FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30");
    QTest::newRow("chaque année le 31 novembre") << QByteArray("FREQ=YEARLY;BYMONTH=11;BYMONTHDAY=31");
}

void TestRepetition::sansOccurrenceDonneLaPremiereSeule()
{
    QFETCH(QByteArray, rrule);
    // 5 January does not match these rules, yet it is what must come out: the first day belongs to
    // the series whatever the rule says.
    Repetition repetition(regleDe(rrule, QDate(2027, 1, 5)));
    QList<Repetition::Occurrence> faites;
    // The work fills faites from the other thread. It is read below only after finitAvant() has
    // returned true, when that thread has ended.
    QVERIFY2(finitAvant(30000, [&] { faites = repetition.occurrences(QDate(2027, 1, 1), QDate(2029, 1, 1), 1000); }),
             "the rule was walked");
    QCOMPARE(textes(faites), QStringList{"2027-01-05 09:00"});
    // The single occurrence is the complete answer here, so the flag stays down, unlike the rule
    // of December seconds, which is left unwalked and reported as cut.
    QVERIFY(!repetition.tronquee());
}

// Capped, a series from 1990 keeps today's occurrences and those ahead, not
// 1990's; one with a COUNT (walked from its first) the same.
void TestRepetition::plafonneeGardeAujourdhuiEtLaSuite_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::addColumn<QString>("premiere");
    QTest::addColumn<QString>("derniere");
    // The 100,000 kept start at the day before today: 99,999 minutes after 3 January 00:00 is 69
    // days, 10 h and 39 min later, 13 March at 10:39.
    QTest::newRow("chaque minute") << QByteArray("FREQ=MINUTELY") << "2027-01-03 00:00" << "2027-03-13 10:39";
    // Ahead fills less than the cap: the room goes to the latest before today.
    QTest::newRow("chaque heure") << QByteArray("FREQ=HOURLY") << "2017-08-09 08:00" << "2029-01-04 23:00";
    // 400,000 hours from 1990 run into 2035, past the end of the range, so the COUNT changes how
    // the series is walked but not which occurrences are kept.
    QTest::newRow("chaque heure, avec COUNT") << QByteArray("FREQ=HOURLY;COUNT=400000") << "2017-08-09 08:00"
                                              << "2029-01-04 23:00";
}

void TestRepetition::plafonneeGardeAujourdhuiEtLaSuite()
{
    QFETCH(QByteArray, rrule);
    QFETCH(QString, premiere);
    QFETCH(QString, derniere);
    Repetition repetition(regleDe(rrule, QDate(1990, 1, 1), QTime(0, 0)));
    const QDate aujourdhui(2027, 1, 4);
    // The fourth argument is the day from which occurrences are kept first when the limit is
    // reached. Without it the 100,000 would be the earliest ones, and a series of minutes would
    // end in 1990.
    const auto faites = repetition.occurrences(QDate(1989, 12, 31), QDate(2029, 1, 4), 100000, aujourdhui.addDays(-1));
    QCOMPARE(faites.size(), 100000);
    QVERIFY(repetition.tronquee());
    // A floating series: the same wall times in Paris and in New York.
    QCOMPARE(texte(faites.first()), premiere);
    QCOMPARE(texte(faites.last()), derniere);
    // The first and last dates alone would not show a hole between them, so today's presence is
    // checked for itself.
    QVERIFY(std::any_of(faites.cbegin(), faites.cend(), [&](const auto &o) { return o.jour == aujourdhui; }));
}

// Thousands of EXDATEs and RDATEs on a rule of minutes: each kept, each
// looked up at once (bounded: a list searched for each occurrence fails).
void TestRepetition::exclusionsEtAjoutsNombreux()
{
    Repetition::Regle regle = regleDe("FREQ=MINUTELY", QDate(2027, 1, 5), QTime(0, 0));
    // Seconds are added to a local time, which matches the wall clock only while the offset is
    // constant. The last step, 39,999 times two minutes, ends on 1 March at 13:18, before the
    // spring changes of New York and Paris.
    const QDateTime debut(QDate(2027, 1, 5), QTime(0, 0));
    for (int i = 0; i < 40000; ++i)
        regle.exdates << Repetition::original(debut.addSecs(120 * i).date(), debut.addSecs(120 * i).time());
    QList<QByteArray> ajouts;
    for (int i = 0; i < 40000; ++i) {
        const QDateTime a = debut.addSecs(120 * i + 30);
        ajouts << Repetition::original(a.date(), a.time());
    }
    // The additions go in as one text of 40,000 dates joined by commas, while the exclusions are
    // 40,000 separate entries: both ways of giving many dates are put to the test.
    regle.rdates << ajouts.join(',');
    Repetition repetition(regle);
    QList<Repetition::Occurrence> faites;
    QVERIFY2(finitAvant(60000, [&] { faites = repetition.occurrences(QDate(2027, 1, 5), QDate(2027, 3, 31), 100000); }),
             "the lists were searched for each occurrence");
    // The range has 86 days, or 123,840 minutes. 40,000 of them are excluded and as many moments
    // added, so the total still exceeds the limit and the list is exactly full.
    QCOMPARE(faites.size(), 100000);
    // Every other minute excluded, and an added one at half past each excluded minute.
    QCOMPARE(texte(faites[0]), QStringLiteral("2027-01-05 00:00"));
    // An exclusion removes even the first occurrence: 00:00:00 is gone and the added 00:00:30
    // leads. Both would print as 00:00, so the seconds are read from original. Then come 00:01:00,
    // kept by the rule, and 00:02:30, added.
    QCOMPARE(faites[0].original, QByteArray("20270105T000030"));
    QCOMPARE(faites[1].original, QByteArray("20270105T000100"));
    QCOMPARE(faites[2].original, QByteArray("20270105T000230"));
}

// A rule read and written back unchanged is the text it was: a part the
// program does not edit, or cannot read, or a form of its own (lower case,
// a rank with its sign) is never lost.
void TestRepetition::regleRelueTelleQuelle_data()
{
    QTest::addColumn<QByteArray>("rrule");
    QTest::newRow("simple") << QByteArray("FREQ=WEEKLY;BYDAY=TU");
    QTest::newRow("minuscules et signe") << QByteArray("freq=monthly;byday=+2tu;count=4");
    // The order of the parts is kept too: BYSETPOS stands before BYDAY here and must come back
    // there, although the order has no effect on the occurrences.
    QTest::newRow("parties gardées") << QByteArray("FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO,TU,WE,TH,FR;WKST=SU");
    QTest::newRow("illisible gardée") << QByteArray("FREQ=YEARLY;BYDAY=XX;X-NOM=valeur;BYMONTH=13");
    QTest::newRow("fin") << QByteArray("FREQ=DAILY;UNTIL=20270601T235959Z;INTERVAL=3");
    // A repeated part is neither merged nor replaced by the later one; both come back in their
    // places.
    QTest::newRow("partie deux fois") << QByteArray("FREQ=WEEKLY;BYDAY=MO;BYDAY=TU;COUNT=2");
}

void TestRepetition::regleRelueTelleQuelle()
{
    QFETCH(QByteArray, rrule);
    QCOMPARE(RegleRepetition::lire(rrule).texte(), rrule);
}

// The rule moved with its first day still takes that day: each weekday of a
// weekly rule moves as far, a monthly rank is the new day's, one day of the
// month or one month is the new day's; what it does not edit stays.
void TestRepetition::regleDeplaceeAvecSonPremierJour_data()
{
    QTest::addColumn<QByteArray>("rrule");
    // The shift in days moves the weekdays of a weekly rule; the new first day gives the rank, day
    // and month of the others. A row has to keep the two consistent.
    QTest::addColumn<int>("jours");
    QTest::addColumn<QDate>("premier");  // the new first day
    QTest::addColumn<QByteArray>("attendue");
    // Weekdays wrap round the week: Tuesday becomes Wednesday and Sunday becomes Monday. WKST says
    // where a week starts and is not an occurrence, so it stays.
    QTest::newRow("semaine") << QByteArray("FREQ=WEEKLY;BYDAY=TU,SU;WKST=SU") << 1 << QDate(2027, 1, 6)
                             << QByteArray("FREQ=WEEKLY;BYDAY=WE,MO;WKST=SU");
    // Only the part that changes is written anew, in capitals; the untouched freq=weekly keeps its
    // lower case.
    QTest::newRow("semaine, en arrière") << QByteArray("freq=weekly;byday=mo") << -1 << QDate(2027, 1, 3)
                                         << QByteArray("freq=weekly;BYDAY=SU");
    // The rank is worked out from the new date and not carried over: 14 September 2027 is the
    // second Tuesday, but the 15th is the third Wednesday, after the 1st and the 8th.
    QTest::newRow("2e mardi, 3e mercredi") << QByteArray("FREQ=MONTHLY;BYDAY=2TU;BYSETPOS=1") << 1
                                           << QDate(2027, 9, 15) << QByteArray("FREQ=MONTHLY;BYDAY=3WE;BYSETPOS=1");
    QTest::newRow("2e mardi, une semaine avant") << QByteArray("FREQ=MONTHLY;BYDAY=2TU") << -7 << QDate(2027, 9, 7)
                                                 << QByteArray("FREQ=MONTHLY;BYDAY=1TU");
    // The last Friday of April 2027 is the 30th, and a day later it is already May. A rank counted
    // from the end would name another day, so it becomes the first Saturday.
    QTest::newRow("dernier vendredi, 1er samedi") << QByteArray("FREQ=MONTHLY;BYDAY=-1FR") << 1 << QDate(2027, 5, 1)
                                                  << QByteArray("FREQ=MONTHLY;BYDAY=1SA");
    QTest::newRow("novembre, 4e jeudi") << QByteArray("FREQ=YEARLY;BYMONTH=11;BYDAY=4TH") << -1
                                        << QDate(2028, 11, 22) << QByteArray("FREQ=YEARLY;BYMONTH=11;BYDAY=4WE");
    QTest::newRow("31 mars, 1er avril") << QByteArray("FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=31") << 1 << QDate(2027, 4, 1)
                                        << QByteArray("FREQ=YEARLY;BYMONTH=4;BYMONTHDAY=1");
    // The new first day is the last of February, so -1 still names it. Writing 28 instead would
    // lose the end of the longer months.
    QTest::newRow("dernier jour, encore le dernier") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1") << -3
                                                     << QDate(2027, 2, 28) << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1");
    // With several days of the month there is no telling which one should follow the move, so the
    // list is left as it was.
    QTest::newRow("plusieurs jours du mois") << QByteArray("FREQ=MONTHLY;BYMONTHDAY=1,15") << 1 << QDate(2027, 1, 2)
                                             << QByteArray("FREQ=MONTHLY;BYMONTHDAY=1,15");
    // A move of zero days must not tidy the text: the sign and the lower case of +2tu survive.
    QTest::newRow("le même jour") << QByteArray("FREQ=MONTHLY;BYDAY=+2tu") << 0 << QDate(2027, 9, 14)
                                  << QByteArray("FREQ=MONTHLY;BYDAY=+2tu");
}

void TestRepetition::regleDeplaceeAvecSonPremierJour()
{
    QFETCH(QByteArray, rrule);
    QFETCH(int, jours);
    QFETCH(QDate, premier);
    QFETCH(QByteArray, attendue);
    RegleRepetition regle = RegleRepetition::lire(rrule);
    regle.deplacer(jours, premier);
    QCOMPARE(regle.texte(), attendue);
}

// A series cut in two: the first part ends after its occurrences, the rest
// counts what is left of them.
void TestRepetition::regleFinieEtReprise()
{
    RegleRepetition avant = RegleRepetition::lire("FREQ=WEEKLY;UNTIL=20270601T235959;BYDAY=MO;WKST=MO");
    // The copy is taken before either half is changed, since both calls edit the rule in place and
    // each must start from the whole series.
    RegleRepetition apres = avant;
    avant.finirApres(3);
    apres.reprendreApres(3);
    // Ending by number takes UNTIL away and adds COUNT at the end, because a rule may not have
    // both.
    QCOMPARE(avant.texte(), QByteArray("FREQ=WEEKLY;BYDAY=MO;WKST=MO;COUNT=3"));
    // An end given as a date holds for the rest of the series as it stands, so nothing is
    // subtracted.
    QCOMPARE(apres.texte(), QByteArray("FREQ=WEEKLY;UNTIL=20270601T235959;BYDAY=MO;WKST=MO"));
    RegleRepetition comptee = RegleRepetition::lire("FREQ=DAILY;COUNT=10");
    // 10 less the 4 already past leaves 6. The next call takes 20 from those 6, and the count
    // stops at 1 where the plain result would be -14.
    comptee.reprendreApres(4);
    QCOMPARE(comptee.texte(), QByteArray("FREQ=DAILY;COUNT=6"));
    comptee.reprendreApres(20);
    QCOMPARE(comptee.texte(), QByteArray("FREQ=DAILY;COUNT=1"));
}

// The main function is made without a graphical application, so the suite needs no display. The
// moc file is included because the class with Q_OBJECT is declared in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestRepetition)
#include "test_repetition.moc"
